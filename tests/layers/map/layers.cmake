# The layer table of the map check's fixture.
tavik_layer(core
    tavik.t.several
    tavik.t.single
)

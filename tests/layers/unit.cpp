// The one source of every module of the layer-check tree; never compiled, only configured.
int tavik_layer_check_unit()
{
    return 0;
}

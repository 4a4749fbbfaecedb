// The public header of tavik.t.several, beside its folder; never compiled.
#pragma once

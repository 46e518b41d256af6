/*
 * Creates vector2 parameters, blank or from an origin; null when allocation fails.
 */
#include "animation/params/vector2_param.h"

Vector2ParamC* Vector2ParamC::create() { return new (std::nothrow) Vector2ParamC(); }

Vector2ParamC* Vector2ParamC::create(RestorableC* origin) { return new (std::nothrow) Vector2ParamC(origin); }

/*
 * Creates vector3 parameters, blank or from an origin; null when allocation fails.
 */
#include "animation/params/vector3_param.h"

Vector3ParamC* Vector3ParamC::create() { return new (std::nothrow) Vector3ParamC(); }

Vector3ParamC* Vector3ParamC::create(RestorableC* origin) { return new (std::nothrow) Vector3ParamC(origin); }

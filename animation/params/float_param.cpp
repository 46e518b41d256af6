/*
 * Provides the nothrow factories, which return null when allocation fails.
 */
#include "animation/params/float_param.h"

FloatParamC* FloatParamC::create() { return new (std::nothrow) FloatParamC(); }

FloatParamC* FloatParamC::create(RestorableC* origin) { return new (std::nothrow) FloatParamC(origin); }

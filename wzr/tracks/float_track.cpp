/*
 * Forwards to shared spline code; evaluate is const and leaves tangents as prepare stored them.
 */
#include "wzr/tracks/float_track.h"

#include "wzr/tracks/spline.h"

void FloatTrackC::prepare() { wzr::prepare_tangents(keys_, before_, after_, interpolation_); }

float FloatTrackC::evaluate(std::int32_t time) const {
  return wzr::evaluate_keys<FloatKeyC, float>(keys_, before_, after_, interpolation_, time);
}

/*
 * Hands the track's keys and modes to the shared spline templates; evaluate uses the tangents
 * prepare left in the keys.
 */
#include "wzr/tracks/point3_track.h"

#include "wzr/tracks/spline.h"

void Point3TrackC::prepare() { wzr::prepare_tangents(keys_, before_, after_, interpolation_); }

Vector3C Point3TrackC::evaluate(std::int32_t time) const {
  return wzr::evaluate_keys<Point3KeyC, Vector3C>(keys_, before_, after_, interpolation_, time);
}

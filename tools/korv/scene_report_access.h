// How the toolbox's commands reach the scene module's report (korv wzr's summary, korv
// build's scene notes, korv view's additions): from the module file that registered
// the scene importer's class, through its get_scene_report export, as any host would.
#pragma once

#include "animation/plugin/scene_report.h"

class ClassRegistryC;

// The report of the module whose class the registry creates for kWzrImporterClassId,
// or null when that module offers none (or no module gives the class).
SceneReportC* find_scene_report(ClassRegistryC& registry);

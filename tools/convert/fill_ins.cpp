#include "tools/convert/fill_ins.h"

// Nothing is filled in yet: the converted scene is written as it was read.
void apply_fill_ins(WzrSceneC&, const SceneFillC&, std::vector<std::string>&) {}

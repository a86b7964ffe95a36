// The Save button. Writing the files comes with the results files; until
// then a press is taken and nothing is stored.
#include "app/beam_app.h"

void SaveMeasurement(const BeamRun&) {}

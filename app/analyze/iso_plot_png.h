// The picture of an ISO analysis (app/pure/iso_plot.h) as a PNG file, through
// GDI+, which the caller has started.
#pragma once

#include "app/pure/iso_plot.h"

// Writes `plot` to `path` as a 24-bit PNG, replacing a file that is there.
// 0 on success; 1 for a picture without pixels (or fewer than its size
// says), 2 when GDI+ cannot hold it, 3 when GDI+ has no PNG encoder, 4 when
// the file cannot be written.
int WriteIsoPlotPng(const wchar_t* path, const IsoPlot& plot);

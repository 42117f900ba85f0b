#pragma once
#include "rack/rack_report.h"

#include <QString>

// The report as a PDF through Qt's own writer: the head, the station table,
// each failure kind's first and last time, and each station's temperature
// when the rack is small enough for the charts to be read. False with the
// reason when the file cannot be written.
bool writeReportPdf(const QString &path, const zpv::rack::RackRun &run, const zpv::rack::ReportHead &head,
                    QString *reason);

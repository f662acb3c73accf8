#pragma once
// Registers the run procedures of the reports under the names the main menu's report
// items call (frame/report_choices.h).
void RegisterReportRunners();

#pragma once

class IvezPrintedPages;
class TvezReport;

// Prints the report's prepared pages on the current printer as its print
// options say, after the print dialog when ShowDialog is set; what the
// dialog changes lasts for this run only. A dot-matrix report goes to the
// dot-matrix export filter when one is registered.
//
// True when printing ran, also when the user stopped it. False when no
// printer is installed (told in a box), the dialog was cancelled, or
// printing failed: the failure (a page range naming no page, a page or
// sheet without a size, the printer's refusal) is reported once as the
// report's silent mode says, nothing of the run is sent, and the print
// options and the current printer are left as they were.
bool vezPrintPreparedPages(TvezReport& report, IvezPrintedPages& pages);

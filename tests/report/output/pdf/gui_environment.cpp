// Fonts, painting and the export's dialog need the application; it lives
// for the whole run.
#include "tests/support/gui_support.h"

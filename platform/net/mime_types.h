#pragma once

#include <string>

// The MIME type the system's MIME database gives a file by its extension
// ("report.pdf" -> "application/pdf"); empty when it knows none.
std::string MimeTypeOfFileName(const std::string& fileName);

/*
 * Reads and replaces the desktop clipboard's text through Qt, converting between QString and UTF-8
 * strings.
 */
#include "platform/gui/clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

bool ClipboardHasText()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // The data pointer can be null, so it is tested first.
    return data && data->hasText() && !data->text().isEmpty();
}

std::string GetClipboardText() { return QApplication::clipboard()->text().toStdString(); }

void SetClipboardText(const std::string& text) { QApplication::clipboard()->setText(QString::fromStdString(text)); }

/*
 * Looks a type up by the file's name alone, without opening it, and treats Qt's generic default
 * type as no answer.
 */
#include "platform/net/mime_types.h"

#include <QMimeDatabase>

std::string MimeTypeOfFileName(const std::string& fileName)
{
    static const QMimeDatabase database;
    QMimeType type = database.mimeTypeForFile(QString::fromStdString(fileName), QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return {};
    return type.name().toStdString();
}

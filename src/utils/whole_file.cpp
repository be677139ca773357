#include "whole_file.h"

bool writeAndCommit(QSaveFile &file, const QByteArray &bytes)
{
    // Not committed, the temporary file goes with the QSaveFile and its error stays readable.
    return file.write(bytes) == bytes.size() && file.flush() && file.commit();
}

#pragma once

// Files every receipt of one job (what a connection or a serial line brought) as a picture and a
// text, and reports each in one line on standard output (a rejected one also on standard error,
// with its reason).

#include <QByteArray>
#include <QDir>
#include <QString>

#include <cstdio>

class ReceiptFiler
{
public:
    explicit ReceiptFiler(QDir outputDir);

    // Whether every receipt of the job was filed.
    bool file(const QByteArray &job);

private:
    QDir m_outputDir;
    int m_receiptCount = 0;
};

// One line on `stream` at once: scripts read the lines as they come.
void writeLine(std::FILE *stream, const QString &line);

#include "TargetFile.h"

#include "Table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

namespace sheet {

QString cannotWrite(const QString& path, const QString& reason)
{
    return QString::fromUtf8("Não foi possível gravar o arquivo %1: %2.").arg(QDir::toNativeSeparators(path), reason);
}

TargetFile::TargetFile(const QString& finalPath)
    : final_(QFileInfo(finalPath).absoluteFilePath())
{
    const QFileInfo target(final_);
    if (target.isDir())
        throw WriteError(cannotWrite(final_, QString::fromUtf8("é uma pasta")));
    // A hidden name beside the target: the rename at the end stays inside one file system.
    QTemporaryFile reserved(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    reserved.setAutoRemove(false);
    if (!reserved.open())
        throw WriteError(cannotWrite(final_, reserved.errorString()));
    temporary_ = reserved.fileName();
}

TargetFile::~TargetFile()
{
    if (!committed_ && !temporary_.isEmpty())
        QFile::remove(temporary_);
}

void TargetFile::commit()
{
    // rename(2) replaces an existing file at once; QFile::rename would refuse to.
    if (std::rename(QFile::encodeName(temporary_).constData(), QFile::encodeName(final_).constData()) != 0)
        throw WriteError(cannotWrite(final_, QString::fromLocal8Bit(std::strerror(errno))));
    committed_ = true;
    // The temporary file was made for its owner only; the result gets the rights any new file
    // of this user gets (the process's umask), as if it had been created under its name.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::chmod(QFile::encodeName(final_).constData(), 0666 & ~mask);
}

} // namespace sheet

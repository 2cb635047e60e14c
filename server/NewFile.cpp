#include "NewFile.h"

#include "data/DatabaseError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <unistd.h>

namespace server {

namespace {

// The file being built, for the signal handler: a fixed buffer, as only async-signal-safe
// calls may run there.
// The file itself, then what the engine keeps beside it.
constexpr const char* buildingSuffixes[] = {"", "-journal", "-wal", "-shm"};
char buildingFiles[std::size(buildingSuffixes)][4096 + 16];

extern "C" void removeOnSignal(int signal)
{
    if (buildingFiles[0][0]) {
        for (const char* file : buildingFiles)
            ::unlink(file);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void watchSignals(const QByteArray& path)
{
    const auto length = static_cast<std::size_t>(path.size());
    if (length + 1 > 4096)
        return;
    for (std::size_t i = 0; i < std::size(buildingSuffixes); ++i) {
        std::memcpy(buildingFiles[i], path.constData(), length);
        std::memcpy(buildingFiles[i] + length, buildingSuffixes[i], std::strlen(buildingSuffixes[i]) + 1);
    }
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        std::signal(s, removeOnSignal);
}

void unwatchSignals()
{
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        std::signal(s, SIG_DFL);
    buildingFiles[0][0] = '\0';
}

// The finished file takes the target's name only if nothing has it: link() fails on an
// existing name where rename() would replace it.
void giveName(const QString& from, const QString& to, const QString& noun)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return;
    }
    const int error = errno;
    if (error == EEXIST)
        throw data::DatabaseError(QStringLiteral("%1 was created by someone else meanwhile; the new %2 was not kept")
                                      .arg(to, noun));
    // File systems without hard links: the check and the rename are two steps there.
    if ((error == EPERM || error == ENOTSUP || error == ENOSYS) && !QFileInfo::exists(to) && QFile::rename(from, to))
        return;
    throw data::DatabaseError(QStringLiteral("cannot give the new %1 the name %2").arg(noun, to),
                              QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

NewFile::NewFile(const QString& path, const QString& noun) : path_(path), noun_(noun)
{
    const QFileInfo info(path);
    if (path.isEmpty())
        throw data::DatabaseError(QStringLiteral("no %1 file given").arg(noun));
    if (info.exists())
        throw data::DatabaseError(QStringLiteral("%1 already exists; choose a new file").arg(path));
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        throw data::DatabaseError(QStringLiteral("cannot create %1: the folder %2 does not exist")
                                      .arg(path, folder.filePath()));
    if (!folder.isWritable())
        throw data::DatabaseError(QStringLiteral("cannot create %1: the folder %2 is not writable")
                                      .arg(path, folder.filePath()));

    // A hidden name of its own beside the target, so that the rename stays in one file system;
    // created as any new file is (the user's umask), not with a temporary file's owner-only mode.
    QFile reserve;
    for (int attempt = 0; attempt < 16 && !reserve.isOpen(); ++attempt) {
        reserve.setFileName(QDir(folder.absoluteFilePath()).filePath(QStringLiteral(".%1.%2.incomplete")
                                                        .arg(info.fileName())
                                                        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))));
        if (!reserve.open(QIODevice::WriteOnly | QIODevice::NewOnly) && reserve.exists())
            continue;
        if (!reserve.isOpen())
            throw data::DatabaseError(QStringLiteral("cannot create %1").arg(path), reserve.errorString());
    }
    if (!reserve.isOpen())
        throw data::DatabaseError(QStringLiteral("cannot create %1: no free temporary name beside it").arg(path));
    building_ = reserve.fileName();
    reserve.close();
    watchSignals(QFile::encodeName(building_));
}

NewFile::~NewFile()
{
    discard();
}

void NewFile::publish()
{
    try {
        giveName(building_, path_, noun_);
    } catch (...) {
        discard();
        throw;
    }
    building_.clear();
    unwatchSignals();
}

void NewFile::discard()
{
    if (!building_.isEmpty()) {
        for (const char* suffix : buildingSuffixes)
            QFile::remove(building_ + QLatin1String(suffix));
        building_.clear();
    }
    unwatchSignals();
}

} // namespace server

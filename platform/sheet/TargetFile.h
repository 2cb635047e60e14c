#pragma once

#include <QString>

namespace sheet {

// A file written under a temporary name in the folder of its final name, which it takes only
// when commit() is called: a writing that fails or is cancelled leaves nothing under the chosen
// name, and an existing file of that name stays whole until the new one is complete. The
// temporary file is removed on every exit without commit.
class TargetFile {
public:
    // Reserves the temporary name; throws WriteError when the folder cannot be written.
    explicit TargetFile(const QString& finalPath);
    ~TargetFile();
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    const QString& temporaryPath() const { return temporary_; }
    const QString& finalPath() const { return final_; }
    // Replaces the final file by the temporary one in one step; throws WriteError.
    void commit();

private:
    QString final_;
    QString temporary_;
    bool committed_ = false;
};

// "Não foi possível gravar o arquivo <path>: <reason>."
QString cannotWrite(const QString& path, const QString& reason);

} // namespace sheet

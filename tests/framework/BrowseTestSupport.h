#pragma once

#include "LibraryTestSupport.h"

#include <library/U_Datamodule_Library.h>
#include <ui/MessageResponder.h>

#include <gtest/gtest.h>

#include <memory>

namespace browsetest {

using libtest::u;

// The demo database of one user on the backend attached as "Data_Base", with the library's
// data module (its language dispatcher translates the windows) and message boxes answered by
// the test.
class BrowseDatabase : public testing::Test {
protected:
    explicit BrowseDatabase(testbackend::Backend backend, const QString& user = QStringLiteral("ANA"))
        : session(backend, user)
    {
        dm->adoptHandle(session.nativeHandle(), session.engine());
        DataModule_Library = dm.get();
    }

    // On the server: the statements the session's connection prepared whose text matches the
    // pattern (case ignored), one a line. The driver prepares each statement it runs there once,
    // so this tells what reached the server where the embedded engine's trace is not at hand.
    QString preparedMatching(const QString& pattern)
    {
        return session.nativeInSession(
            QStringLiteral("SELECT string_agg(statement, E'\\n') FROM pg_prepared_statements WHERE statement ~* '%1'")
                .arg(pattern));
    }

    libtest::ErpSession session;
    std::unique_ptr<TDataModule_Library> dm = std::make_unique<TDataModule_Library>(nullptr);
    ui::MessageResponder answers;
};

} // namespace browsetest

#pragma once

#include "FixtureOnEachBackend.h"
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

    libtest::ErpSession session;
    std::unique_ptr<TDataModule_Library> dm = std::make_unique<TDataModule_Library>(nullptr);
    ui::MessageResponder answers;
};

} // namespace browsetest

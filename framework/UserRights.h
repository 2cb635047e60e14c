#pragma once

#include <QString>

// The user's denied rights as the ERP server reports them (true = denied).
struct UserRights {
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
};

// The statement that asks the server for the rights of the session's user.
QString userRightsStatement();

// Runs the rights statement on a query of its own on "Data_Base", freed before returning.
// A flag is denied exactly when its column, read as an integer, is 1. Errors propagate.
UserRights readUserRights();

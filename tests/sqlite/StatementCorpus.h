#pragma once

#include <QStringList>

// The program's statement texts (corpus.sql: entries ended by a line "/"), for the tests that
// take every one through a translator.
QStringList statementCorpus();

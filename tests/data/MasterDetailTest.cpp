#include "DataFixture.h"

#include "data/DataSource.h"


using data::DataSetState;
using data::Query;
using data::Value;

namespace datatest {
namespace {

// Groups as master, their items as detail linked through the master's data source.
class MasterDetail : public DataFixture {
protected:
    void SetUp() override
    {
        DataFixture::SetUp();
        master = query(QStringLiteral("SELECT GRUPO, NOME FROM GRUPO ORDER BY GRUPO"));
        source.setObjectName(QStringLiteral("DS_Grupo"));
        source.setAutoEdit(false);
        source.setDataSet(master.get());
        detail = query(QStringLiteral("SELECT ID FROM ITEM WHERE GRUPO = :grupo ORDER BY ID"));
        detail->setDataSource(&source);
        detail->afterOpen = [this](Query&) { ++detailOpens; };
    }

    QStringList detailIds()
    {
        QStringList ids;
        for (int row = 0; row < detail->recordCount(); ++row)
            ids << detail->valueAt(row, 0).toText();
        return ids;
    }

    data::DataSource source;
    std::unique_ptr<Query> master;
    std::unique_ptr<Query> detail;
    int detailOpens = 0;
};

INSTANTIATE_ON_EACH_BACKEND(MasterDetail);

TEST_P(MasterDetail, DetailFollowsTheMastersCurrentRecord)
{
    master->open();
    detail->open();
    EXPECT_EQ(detailIds(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));

    master->next();
    EXPECT_EQ(detailIds(), QStringList{QStringLiteral("3")});
    EXPECT_EQ(detailOpens, 2);

    master->edit(); // an edit that leaves the linking value alone keeps the detail's records
    master->fieldByName(QStringLiteral("NOME")).setValue(QStringLiteral("Outro"));
    master->post();
    EXPECT_EQ(detailOpens, 2);

    master->insert(); // a new master record has no items yet
    EXPECT_TRUE(detail->isActive());
    EXPECT_TRUE(detail->isEmpty());
    master->cancel();
    EXPECT_EQ(detailIds(), QStringList{QStringLiteral("3")});

    master->close();
    EXPECT_FALSE(detail->isActive());
}

TEST_P(MasterDetail, AClosedDetailStaysClosedWhenTheMasterMoves)
{
    master->open();
    master->next();
    EXPECT_FALSE(detail->isActive());
    detail->open(); // takes the master's current value at open
    EXPECT_EQ(detailIds(), QStringList{QStringLiteral("3")});
}

TEST_P(MasterDetail, DataSourceTellsStateScrollAndFieldChanges)
{
    int state = 0;
    int scroll = 0;
    int active = 0;
    std::vector<data::Field*> fields;
    QObject listener; // goes before the counters do, taking its connections with it
    QObject::connect(&source, &data::DataSource::stateChanged, &listener, [&] { ++state; });
    QObject::connect(&source, &data::DataSource::dataSetScrolled, &listener, [&] { ++scroll; });
    QObject::connect(&source, &data::DataSource::activeChanged, &listener, [&](bool) { ++active; });
    QObject::connect(&source, &data::DataSource::recordChanged, &listener, [&](data::Field* f) { fields.push_back(f); });

    master->open();
    EXPECT_EQ(active, 1);
    master->next();
    master->next(); // already on the last record: no scroll
    EXPECT_EQ(scroll, 1);

    EXPECT_FALSE(source.edit()); // auto edit off: typing does not start editing
    EXPECT_EQ(master->state(), DataSetState::Browse);
    source.setAutoEdit(true);
    EXPECT_TRUE(source.edit());
    const int statesBefore = state;
    master->fieldByName(QStringLiteral("NOME")).setValue(QStringLiteral("X"));
    ASSERT_FALSE(fields.empty());
    EXPECT_EQ(fields.back(), &master->fieldByName(QStringLiteral("nome")));
    master->post();
    EXPECT_EQ(state, statesBefore + 1);

    master->disableControls();
    master->first();
    master->enableControls();
    EXPECT_EQ(scroll, 1); // a move while disabled is not told as a scroll
}

// A control that hands its typed text over when the record is posted.
class TypingControl : public data::DataLink {
public:
    QString pending;

protected:
    void updateData() override
    {
        if (!pending.isEmpty())
            dataSet()->fieldByName(QStringLiteral("NOME")).setValue(pending);
    }
};

TEST_P(MasterDetail, PostCollectsTextStillBeingTyped)
{
    TypingControl control;
    control.setDataSource(&source);
    master->open();
    master->edit();
    control.pending = QStringLiteral("Digitado");
    master->post();
    EXPECT_EQ(master->fieldByName(QStringLiteral("NOME")).asText(), QStringLiteral("Digitado"));
}

} // namespace
} // namespace datatest

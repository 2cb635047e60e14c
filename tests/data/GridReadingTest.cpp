#include "LargeResult.h"

#include "data/DataSource.h"
#include "ui/BusyCursor.h"
#include "ui/DatasetModel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>

namespace datatest {
namespace {

// A grid's model on the large result: it shows the rows read, reads the rest between events
// and shows the busy cursor meanwhile.
class GridReading : public LargeResult {
protected:
    void SetUp() override
    {
        LargeResult::SetUp();
        q = big();
        source.setDataSet(q.get());
        model.setDataSource(&source);
    }

    // Lets events run until the query has read everything (or a generous deadline passes).
    void waitForRows()
    {
        const QDeadlineTimer deadline(20000);
        while (q->isActive() && q->reading() && !deadline.hasExpired())
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<data::Query> q;
    data::DataSource source;
    ui::DatasetModel model;
};

INSTANTIATE_ON_EACH_BACKEND(GridReading);

TEST_P(GridReading, ShowsTheFirstRowsAtOnceAndTheRestAsTheyArrive)
{
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    q->open();
    ASSERT_TRUE(q->reading());
    EXPECT_EQ(model.rowCount(), q->rowsRead());
    EXPECT_LT(model.rowCount(), kRows);
    EXPECT_EQ(ui::currentCursor(), ui::Cursor::Hourglass);
    waitForRows();
    EXPECT_FALSE(q->reading());
    EXPECT_EQ(model.rowCount(), kRows);
    EXPECT_GT(inserted.count(), 0);
    EXPECT_EQ(model.data(model.index(kRows - 1, 0), Qt::DisplayRole).toString(), QStringLiteral("3000"));
    EXPECT_EQ(ui::currentCursor(), ui::Cursor::Default);
}

TEST_P(GridReading, CloseOrANewSearchWhileRowsArrive)
{
    q->open();
    ASSERT_TRUE(q->reading());
    q->close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(ui::currentCursor(), ui::Cursor::Default);
    QCoreApplication::processEvents(); // a slice queued before the close finds nothing to read
    EXPECT_EQ(model.rowCount(), 0);

    // Another search: the model follows the new result from its first rows.
    q->setSql(QStringLiteral("SELECT ID FROM BIG WHERE ID > 1000 ORDER BY ID"));
    q->open();
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("1001"));
    waitForRows();
    EXPECT_EQ(model.rowCount(), 2000);
    EXPECT_EQ(ui::currentCursor(), ui::Cursor::Default);
}

TEST_P(GridReading, SortingAndEditingWhileRowsArrive)
{
    q->open();
    ASSERT_TRUE(q->reading());
    // A sort needs every row: it reads them and shows them all in its order.
    model.setSortOrder(0, ui::SortOrder::Descending);
    EXPECT_FALSE(q->reading());
    EXPECT_EQ(model.rowCount(), kRows);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("3000"));
    model.setSortOrder(0, ui::SortOrder::None);

    q->close();
    q->open();
    ASSERT_TRUE(q->reading());
    q->setRecNo(2);
    q->edit();
    q->fieldByName(QStringLiteral("NOME")).setValue(QStringLiteral("editado"));
    waitForRows(); // rows arrive while the record is being edited
    EXPECT_EQ(q->state(), data::DataSetState::Edit);
    q->post();
    EXPECT_EQ(model.rowCount(), kRows);
    EXPECT_EQ(model.data(model.index(1, 1), Qt::DisplayRole).toString(), QStringLiteral("editado"));
}

} // namespace
} // namespace datatest

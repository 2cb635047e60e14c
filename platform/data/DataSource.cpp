/*
 * Joins queries, data sources and links by plain pointers in both directions and carries a query's
 * events to its controls. A source sits in its query's list and a link in its source's list, so a
 * change of either leaves the old list before it enters the new one. Events reach the links first,
 * as virtual calls, then go out as Qt signals.
 */
#include "DataSource.h"

#include "Query.h"

#include <algorithm>

namespace data {

DataLink::~DataLink()
{
    setDataSource(nullptr);
}

void DataLink::setDataSource(DataSource* source)
{
    if (source == source_)
        return;
    if (source_) {
        auto& links = source_->links_;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
    }
    source_ = source;
    if (source_)
        source_->links_.push_back(this);
}

Query* DataLink::dataSet() const
{
    return source_ ? source_->dataSet() : nullptr;
}

bool DataLink::active() const
{
    const Query* q = dataSet();
    return q && q->isActive();
}

DataSource::DataSource(QObject* parent)
    : QObject(parent)
{
}

DataSource::~DataSource()
{
    // The links are still attached here, so they hear activeChanged(false) if the query was
    // active. Clearing source_ afterwards keeps a link that outlives the source from reaching into
    // its destroyed list.
    setDataSet(nullptr);
    for (DataLink* link : links_)
        link->source_ = nullptr;
}

void DataSource::setDataSet(Query* query)
{
    if (query == dataSet_)
        return;
    // Read before the switch. Going from one active query to another sends a single
    // activeChanged(true); a change between inactive ones sends nothing.
    const bool wasActive = dataSet_ && dataSet_->isActive();
    if (dataSet_) {
        auto& sources = dataSet_->sources_;
        sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
    }
    dataSet_ = query;
    if (dataSet_)
        dataSet_->sources_.push_back(this);
    const bool nowActive = dataSet_ && dataSet_->isActive();
    if (wasActive || nowActive)
        notifyActiveChanged(nowActive);
}

DataSetState DataSource::state() const
{
    return dataSet_ ? dataSet_->state() : DataSetState::Inactive;
}

bool DataSource::edit()
{
    if (!dataSet_)
        return false;
    if (autoEdit_ && dataSet_->state() == DataSetState::Browse)
        dataSet_->edit();
    const DataSetState s = dataSet_->state();
    return s == DataSetState::Edit || s == DataSetState::Insert;
}

// Each notification walks a copy of the links: a handler may detach a link or close a query.
template <typename F>
static void forLinks(const std::vector<DataLink*>& links, const std::vector<DataLink*>& live, F f)
{
    // Searching the live list before each call skips a link that an earlier handler detached; one
    // attached during the walk waits for the next event.
    for (DataLink* link : links)
        if (std::find(live.begin(), live.end(), link) != live.end())
            f(link);
}

void DataSource::notifyActiveChanged(bool active)
{
    const auto links = links_;
    forLinks(links, links_, [active](DataLink* l) { l->activeChanged(active); });
    emit activeChanged(active);
}

void DataSource::notifyDataSetChanged()
{
    const auto links = links_;
    forLinks(links, links_, [](DataLink* l) { l->dataSetChanged(); });
    emit dataSetChanged();
}

void DataSource::notifyScrolled()
{
    const auto links = links_;
    forLinks(links, links_, [](DataLink* l) { l->dataSetScrolled(); });
    emit dataSetScrolled();
}

void DataSource::notifyRowsArrived()
{
    const auto links = links_;
    forLinks(links, links_, [](DataLink* l) { l->rowsArrived(); });
    emit rowsArrived();
}

void DataSource::notifyRecordChanged(Field* field)
{
    const auto links = links_;
    forLinks(links, links_, [field](DataLink* l) { l->recordChanged(field); });
    emit recordChanged(field);
}

void DataSource::notifyStateChanged()
{
    const auto links = links_;
    forLinks(links, links_, [](DataLink* l) { l->stateChanged(); });
    emit stateChanged();
}

void DataSource::notifyUpdateData()
{
    // Only links are asked, no signal follows. An exception from a handler ends the walk.
    const auto links = links_;
    forLinks(links, links_, [](DataLink* l) { l->updateData(); });
}

} // namespace data

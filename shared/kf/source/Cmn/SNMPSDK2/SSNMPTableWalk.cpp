/*
 * Keeps the state of a GETNEXT table walk and turns each response into at most one row.
 * startRequest sets the columns and the first OIDs to ask; the caller sends them, hands the
 * answering bindings to processResponse, and repeats with the OIDs it gets back until that list is
 * empty. Columns and request OIDs are parallel vectors: index k in both, and in the response,
 * means the same column. Columns that run out are dropped from both vectors together, and the row
 * is the smallest index among the answers.
 */
#include "Cmn/SNMPSDK2/SSNMPTableWalk.h"

#include <algorithm>

#include "Cmn/SNMPSDK2/Inner/SNMPLog.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

namespace {

// A binding that answers its column: an instance of it with a value.
bool Counts(const SSNMPVarBindList::Binding& binding, const SSNMPOid& column) {
    return binding.first.startsWith(column) && !binding.second.isException();
}

}  // namespace

SSNMPSimpleTableWalk::SSNMPSimpleTableWalk() : m_max_rows(0), m_rows_delivered(0) {}

void SSNMPSimpleTableWalk::startRequest(const std::vector<SSNMPOid>& columns,
                                        std::vector<SSNMPOid>& requestOids, unsigned int maxRows,
                                        const SSNMPOid& startIndex, const SSNMPOid& endIndex) {
    m_column_oids = columns;
    m_max_rows = maxRows;
    m_start_index = startIndex;
    m_end_index = endIndex;
    m_rows_delivered = 0;
    m_request_oids.clear();
    m_request_oids.reserve(columns.size());
    // With column 1.3.6.1.9 and start index 4 the first OID asked is 1.3.6.1.9.4. GETNEXT answers
    // with what follows it, so row 4 itself is not returned and the walk begins after it.
    for (const SSNMPOid& column : columns) m_request_oids.push_back(column + startIndex);
    requestOids = m_request_oids;
}

void SSNMPSimpleTableWalk::processResponse(const SSNMPVarBindList::const_iterator& begin,
                                           const SSNMPVarBindList::const_iterator& end, SCallback& callback,
                                           std::vector<SSNMPOid>& requestOids) {
    // Cleared first, so that every early return below tells the caller that the walk has ended.
    requestOids.clear();

    // The bindings once, as owned copies: each is looked at twice, and the row keeps the values.
    std::vector<SSNMPVarBindList::Binding> bindings;
    for (SSNMPVarBindList::const_iterator it = begin; it != end; ++it) bindings.push_back(*it);

    // A short response must not be indexed past its end. Columns without a binding are not kept
    // below and so leave the walk.
    const size_t paired = std::min(bindings.size(), m_column_oids.size());
    SSNMPOid rowIndex;
    bool found = false;
    for (size_t k = 0; k < paired; ++k) {
        if (!Counts(bindings[k], m_column_oids[k])) continue;
        // GETNEXT answers with an OID after the one asked; anything else would have the walk ask the
        // same rows for ever.
        if (bindings[k].first <= m_request_oids[k]) {
            KF_SNMP_LOG(4, "processResponse",
                        "SSNMPSimpleTableWalk::processResponse: response oid %ts does not follow "
                        "request oid %ts, stopping",
                        bindings[k].first.toString().c_str(), m_request_oids[k].toString().c_str());
            // Copied out because the vector holding it is cleared before the callback runs.
            const SSNMPOid asked = m_request_oids[k];
            m_column_oids.clear();
            m_request_oids.clear();
            callback.onError(asked);
            return;
        }
        // What follows the column prefix is the row index. If two columns answer with indexes 3
        // and 2, the row is 2, so that no row is skipped when one column has a gap.
        const SSNMPOid candidate(bindings[k].first, m_column_oids[k].length());
        if (!found || candidate < rowIndex) {
            rowIndex = candidate;
            found = true;
        }
    }
    if (bindings.size() != m_column_oids.size())
        KF_SNMP_LOG(4, "processResponse",
                    "SSNMPSimpleTableWalk::processResponse: m_column_oids/response varbind list size "
                    "mismatch");
    if (!found) {
        KF_SNMP_LOG(1, "processResponse", "SSNMPSimpleTableWalk::processResponse: no row id, done");
        m_column_oids.clear();
        m_request_oids.clear();
        callback.onFinish();
        return;
    }

    std::map<SSNMPOid, SSNMPValue> row;
    std::vector<SSNMPOid> keptColumns, keptRequests;
    for (size_t k = 0; k < paired; ++k) {
        const SSNMPOid& column = m_column_oids[k];
        if (!Counts(bindings[k], column)) continue;  // this column is exhausted
        keptColumns.push_back(column);
        if (SSNMPOid(bindings[k].first, column.length()) == rowIndex) {
            row[column] = bindings[k].second;
            keptRequests.push_back(bindings[k].first);
        } else {
            // In that example the column that answered 3 repeats its old request and gets 3 again
            // next time, while the other moves on from 2.
            keptRequests.push_back(m_request_oids[k]);  // a hole here: catch up on a later step
        }
    }
    m_column_oids.swap(keptColumns);
    m_request_oids.swap(keptRequests);
    if (m_column_oids.empty()) {
        callback.onFinish();
        return;
    }

    if (callback.onRow(rowIndex, row)) {
        callback.onFinish();
        return;
    }
    ++m_rows_delivered;
    if (m_max_rows != 0 && m_rows_delivered >= m_max_rows) {
        callback.onFinish();
        return;
    }
    // The end index is inclusive, and it is tested after delivery: with end index 5 and rows 4 and
    // 7, row 7 is still delivered before the walk stops.
    if (m_end_index.length() != 0 && rowIndex >= m_end_index) {
        callback.onFinish();
        return;
    }
    if (m_max_rows == 0 && m_rows_delivered >= kMaxRowsWithoutLimit) {
        KF_SNMP_LOG(4, "processResponse",
                    "SSNMPSimpleTableWalk::processResponse: more than %u rows, stopping",
                    kMaxRowsWithoutLimit);
        callback.onError(m_request_oids.front());
        return;
    }
    requestOids = m_request_oids;
}

}  // namespace SNMPSDK2
}  // namespace KestrinFramework

#pragma once

#include <map>
#include <vector>

#include "Cmn/Base/SNoncopyable.h"
#include "Cmn/SNMPSDK2/SSNMPOid.h"
#include "Cmn/SNMPSDK2/SSNMPValue.h"
#include "Cmn/SNMPSDK2/SSNMPVarBindList.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

// Walks a conceptual table with GETNEXT, row by row over several columns. It sends nothing: it says
// what to ask and reads the bindings that answer it.
class SSNMPTableWalk {
public:
    // Receives the rows of a walk.
    class SCallback {
    public:
        virtual ~SCallback() {}
        // One row keyed by column OID; true ends the walk.
        virtual bool onRow(const SSNMPOid& rowIndex, const std::map<SSNMPOid, SSNMPValue>& row) = 0;
        // The walk has ended.
        virtual void onFinish() = 0;
        // The agent broke the walk (an instance that does not follow the one asked, or a table beyond
        // the row bound): called instead of onFinish with the OID asked. By default an end like any other.
        virtual void onError(const SSNMPOid& oid) {
            (void)oid;
            onFinish();
        }
    };

    virtual ~SSNMPTableWalk() {}
    virtual void startRequest(const std::vector<SSNMPOid>& columns, std::vector<SSNMPOid>& requestOids,
                              unsigned int maxRows, const SSNMPOid& startIndex, const SSNMPOid& endIndex) = 0;
    virtual void processResponse(const SSNMPVarBindList::const_iterator& begin,
                                 const SSNMPVarBindList::const_iterator& end, SCallback& callback,
                                 std::vector<SSNMPOid>& requestOids) = 0;
};

class SSNMPSimpleTableWalk : public SSNMPTableWalk, public SNoncopyable {
public:
    // Rows delivered at most when no row limit is given, so that an agent whose table never ends
    // cannot keep a walk going for ever.
    static constexpr unsigned int kMaxRowsWithoutLimit = 65536;

    SSNMPSimpleTableWalk();

    // The first OIDs to ask (each column followed by startIndex) go into requestOids. maxRows 0: no
    // limit; empty startIndex: from the first row; empty endIndex: to the end of the table.
    void startRequest(const std::vector<SSNMPOid>& columns, std::vector<SSNMPOid>& requestOids,
                      unsigned int maxRows, const SSNMPOid& startIndex, const SSNMPOid& endIndex) override;
    // The bindings answering the last request, one per OID asked; delivers at most one row. An empty
    // requestOids on return means the walk has ended and the callback has been told.
    void processResponse(const SSNMPVarBindList::const_iterator& begin,
                         const SSNMPVarBindList::const_iterator& end, SCallback& callback,
                         std::vector<SSNMPOid>& requestOids) override;

private:
    std::vector<SSNMPOid> m_column_oids;
    std::vector<SSNMPOid> m_request_oids;
    unsigned int m_max_rows;
    SSNMPOid m_start_index;
    SSNMPOid m_end_index;
    unsigned int m_rows_delivered;
};

}  // namespace SNMPSDK2
}  // namespace KestrinFramework

#pragma once

#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "Cmn/SNMPSDK2/SSNMPOid.h"
#include "Cmn/SNMPSDK2/SSNMPValue.h"

struct variable_list;

namespace KestrinFramework {
namespace SNMPSDK2 {

// The variable bindings of a PDU as the SNMP library keeps them (its own chain, in PDU order). A list
// owns its chain, or is a view of a chain whose head pointer lives elsewhere (a PDU's bindings).
class SSNMPVarBindList {
public:
    typedef std::pair<SSNMPOid, SSNMPValue> Binding;

    // Dereferencing converts the binding at the position once; values of strings borrow the library's
    // bytes and live only as long as the chain does.
    class const_iterator {
    public:
        typedef std::forward_iterator_tag iterator_category;
        typedef Binding value_type;
        typedef std::ptrdiff_t difference_type;
        typedef const Binding* pointer;
        typedef const Binding& reference;

        explicit const_iterator(variable_list* position = nullptr) : m_position(position), m_cached(false) {}
        // Copies take the position only.
        const_iterator(const const_iterator& other) : m_position(other.m_position), m_cached(false) {}
        const_iterator& operator=(const const_iterator& other);

        const Binding& operator*() const;
        const Binding* operator->() const { return &**this; }
        const_iterator& operator++();
        const_iterator operator++(int);
        // Iterators of both kinds compare by position.
        bool operator==(const const_iterator& other) const { return m_position == other.m_position; }
        bool operator!=(const const_iterator& other) const { return m_position != other.m_position; }
        // The library's own printing of the value; empty text at the end.
        TKFString<char> toDisplayString() const;
        variable_list* position() const { return m_position; }

    protected:
        variable_list* m_position;
        mutable Binding m_pair;
        mutable bool m_cached;
    };

    // A const_iterator that may also rewrite the binding it stands on.
    class iterator : public const_iterator {
    public:
        explicit iterator(variable_list* position = nullptr) : const_iterator(position) {}
        iterator(const iterator& other) : const_iterator(other) {}
        iterator& operator=(const iterator& other) {
            const_iterator::operator=(other);
            return *this;
        }
        iterator& operator++() {
            const_iterator::operator++();
            return *this;
        }
        iterator operator++(int) {
            iterator old(*this);
            ++*this;
            return old;
        }

        // Nothing at the end.
        void setOid(const SSNMPOid& oid);
        void setValue(const SSNMPValue& value);
        void set(const Binding& binding);
    };

    SSNMPVarBindList();
    // Always an owning clone.
    SSNMPVarBindList(const SSNMPVarBindList& other);
    // Detaches a view: the list becomes an owning copy and the viewed chain is left alone.
    SSNMPVarBindList& operator=(const SSNMPVarBindList& other);
    ~SSNMPVarBindList();

    iterator begin() { return iterator(head()); }
    iterator end() { return iterator(); }
    const_iterator begin() const { return const_iterator(head()); }
    const_iterator end() const { return const_iterator(); }
    bool empty() const { return head() == nullptr; }
    unsigned int size() const;

    // Frees the chain; on a view, the viewed chain (its owner's head pointer becomes null).
    void clear();
    // Becomes a view of the chain whose head pointer is at headAddress.
    void setNoOwn(void** headAddress);

    void push_back(const SSNMPOid& oid, const SSNMPValue& value);
    void push_back(const Binding& binding) { push_back(binding.first, binding.second); }
    // The bindings present when the call starts, also when appending a list to itself.
    void append(const_iterator first, const_iterator last);
    void append(const SSNMPVarBindList& other);

    // Owned copies, in list order.
    std::vector<Binding> toVector() const;
    // Owned copies; of an OID bound more than once, the first binding.
    std::map<SSNMPOid, SSNMPValue> toMap() const;

    // The chain's head (null when empty), for the PDU and session code.
    variable_list* head() const { return *m_head; }

private:
    variable_list* m_own;
    // &m_own when owning, the viewed head pointer otherwise.
    variable_list** m_head;
};

}  // namespace SNMPSDK2
}  // namespace KestrinFramework

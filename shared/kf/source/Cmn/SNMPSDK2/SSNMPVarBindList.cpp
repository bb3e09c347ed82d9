/*
 * Keeps variable bindings in net-snmp's own linked chain and converts nodes to and from SSNMPOid
 * and SSNMPValue on access. The list reaches its chain through m_head, which points either at its
 * own head or at one kept elsewhere, so the same code serves owned lists and views. Iterators hold
 * a node pointer and a converted copy that is dropped when they move or write. Library calls that
 * clone, free, print or change nodes run under SNetSNMPLock; walking the chain takes no lock, so
 * callers must keep it from changing meanwhile.
 */
#include "Cmn/SNMPSDK2/SSNMPVarBindList.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdlib>

#include "Cmn/SNMPSDK2/Inner/SNetSNMPLibrary.h"
#include "Cmn/SNMPSDK2/Inner/ValueTranslation.h"

namespace KestrinFramework {
namespace SNMPSDK2 {

namespace {

// A null position empties both halves, so dereferencing end() gives an empty binding and not the
// one converted before it.
void Convert(variable_list* position, SSNMPVarBindList::Binding& pair) {
    if (position == nullptr) {
        pair.first.reset();
        pair.second.reset();
        return;
    }
    SSNMPOid::FromRaw(position->name, static_cast<unsigned int>(position->name_length), pair.first);
    pair.second = Inner::VariableToValue(*position);
}

TKFString<char> PrintValue(variable_list* position) {
    TKFString<char> text;
    if (position == nullptr) return text;
    u_char* buffer = nullptr;
    size_t capacity = 0;
    size_t length = 0;
    {
        Inner::SNetSNMPLock lock;
        // The library allocates and grows the buffer from null because reallocation is allowed
        // (the 1), so it must be released here with free.
        sprint_realloc_value(&buffer, &capacity, &length, 1, position->name, position->name_length, position);
    }
    if (buffer != nullptr && length != 0) text = reinterpret_cast<const char*>(buffer);
    std::free(buffer);
    return text;
}

void SetOid(variable_list* position, const SSNMPOid& id) {
    if (position == nullptr) return;
    // Converted before the lock is taken, so the lock covers just the library call. The size
    // passed on counts sub-identifiers, not bytes.
    const std::vector<oid> entries = Inner::ToLibraryOid(id);
    Inner::SNetSNMPLock lock;
    snmp_set_var_objid(position, entries.data(), entries.size());
}

void SetValue(variable_list* position, const SSNMPValue& value) {
    if (position == nullptr) return;
    const Inner::RawValue raw = Inner::ValueToRawBytes(value);
    Inner::SNetSNMPLock lock;
    // The library copies the bytes into the node, so the value needs to live no longer than this
    // call.
    snmp_set_var_typed_value(position, Inner::TranslateValueType(value.getType()),
                             static_cast<const u_char*>(raw.bytes), raw.length);
}

}  // namespace

// ---- const_iterator ------------------------------------------------------------------------------

SSNMPVarBindList::const_iterator& SSNMPVarBindList::const_iterator::operator=(const const_iterator& other) {
    // The converted pair is not taken over; the next dereference converts again from the new
    // position.
    m_position = other.m_position;
    m_cached = false;
    return *this;
}

// The returned reference points into the iterator: it ends with the iterator, and the first
// dereference after a move overwrites it.
const SSNMPVarBindList::Binding& SSNMPVarBindList::const_iterator::operator*() const {
    if (!m_cached) {
        Convert(m_position, m_pair);
        m_cached = true;
    }
    return m_pair;
}

SSNMPVarBindList::const_iterator& SSNMPVarBindList::const_iterator::operator++() {
    // Incrementing at the end stays at the end.
    if (m_position != nullptr) m_position = m_position->next_variable;
    m_cached = false;
    return *this;
}

SSNMPVarBindList::const_iterator SSNMPVarBindList::const_iterator::operator++(int) {
    const_iterator old(*this);
    ++*this;
    return old;
}

TKFString<char> SSNMPVarBindList::const_iterator::toDisplayString() const {
    return PrintValue(m_position);
}

// ---- iterator ------------------------------------------------------------------------------------

void SSNMPVarBindList::iterator::setOid(const SSNMPOid& id) {
    // A cached pair would still show the old OID after the write, so it is dropped and the next
    // dereference reads the node again.
    m_cached = false;
    SetOid(m_position, id);
}

void SSNMPVarBindList::iterator::setValue(const SSNMPValue& value) {
    // The cached string value may borrow the node's old bytes, which the write replaces.
    m_cached = false;
    SetValue(m_position, value);
}

// Two separate writes, each taking the lock for itself; the binding is not changed as one step.
void SSNMPVarBindList::iterator::set(const Binding& binding) {
    setOid(binding.first);
    setValue(binding.second);
}

// ---- the list ------------------------------------------------------------------------------------

SSNMPVarBindList::SSNMPVarBindList() : m_own(nullptr), m_head(&m_own) {}

// Copying an empty list makes no library call and takes no lock.
SSNMPVarBindList::SSNMPVarBindList(const SSNMPVarBindList& other) : m_own(nullptr), m_head(&m_own) {
    if (other.head() != nullptr) {
        Inner::SNetSNMPLock lock;
        m_own = snmp_clone_varbind(other.head());
    }
}

SSNMPVarBindList& SSNMPVarBindList::operator=(const SSNMPVarBindList& other) {
    if (this == &other) return *this;
    variable_list* copy = nullptr;
    // Stays null for a view, whose chain belongs to someone else and must survive the assignment.
    variable_list* old = m_head == &m_own ? m_own : nullptr;
    // Without a chain to clone or free no library call is made: a PDU let go inside a session
    // callback, where the lock is held, comes here.
    if (other.head() != nullptr || old != nullptr) {
        Inner::SNetSNMPLock lock;
        // Cloned before the old chain is freed, because the other list may be a view of this very
        // chain.
        if (other.head() != nullptr) copy = snmp_clone_varbind(other.head());
        if (old != nullptr) snmp_free_varbind(old);
    }
    m_own = copy;
    m_head = &m_own;
    return *this;
}

SSNMPVarBindList::~SSNMPVarBindList() {
    // A view leaves its chain to the owner; an empty list ends without taking the lock.
    if (m_head == &m_own && m_own != nullptr) {
        Inner::SNetSNMPLock lock;
        snmp_free_varbind(m_own);
    }
}

// Walks the whole chain on each call; empty() is the cheap test.
unsigned int SSNMPVarBindList::size() const {
    unsigned int n = 0;
    for (variable_list* v = head(); v != nullptr; v = v->next_variable) ++n;
    return n;
}

void SSNMPVarBindList::clear() {
    if (*m_head == nullptr) return;
    Inner::SNetSNMPLock lock;
    snmp_free_varbind(*m_head);
    *m_head = nullptr;
}

// Whatever the list reaches now is freed first, and that includes the chain of an earlier view.
// headAddress must be the address of a variable_list pointer and must outlive the view.
void SSNMPVarBindList::setNoOwn(void** headAddress) {
    clear();
    m_head = reinterpret_cast<variable_list**>(headAddress);
}

void SSNMPVarBindList::push_back(const SSNMPOid& id, const SSNMPValue& value) {
    const std::vector<oid> entries = Inner::ToLibraryOid(id);
    const Inner::RawValue raw = Inner::ValueToRawBytes(value);
    Inner::SNetSNMPLock lock;
    // The library adds at the tail. On an empty chain it writes the new head through m_head, so a
    // view updates its owner's pointer.
    snmp_varlist_add_variable(m_head, entries.data(), entries.size(),
                              Inner::TranslateValueType(value.getType()), raw.bytes, raw.length);
}

void SSNMPVarBindList::append(const_iterator first, const_iterator last) {
    // Counted first: appending a list to itself grows the chain that is walked.
    unsigned int count = 0;
    // last must be reachable from first: an iterator past the end stays at null, so a range that
    // misses last would never finish.
    for (const_iterator i = first; i != last; ++i) ++count;
    for (const_iterator i = first; count != 0; ++i, --count) push_back(*i);
}

void SSNMPVarBindList::append(const SSNMPVarBindList& other) {
    append(other.begin(), other.end());
}

std::vector<SSNMPVarBindList::Binding> SSNMPVarBindList::toVector() const {
    std::vector<Binding> bindings;
    // The iterator's value may borrow from the chain; copying it into the vector makes it owned.
    for (const_iterator i = begin(); i != end(); ++i) bindings.push_back(*i);
    return bindings;
}

std::map<SSNMPOid, SSNMPValue> SSNMPVarBindList::toMap() const {
    std::map<SSNMPOid, SSNMPValue> bindings;
    // insert leaves a key that is already there alone, where indexing would let a later duplicate
    // win.
    for (const_iterator i = begin(); i != end(); ++i) bindings.insert(*i);
    return bindings;
}

}  // namespace SNMPSDK2
}  // namespace KestrinFramework

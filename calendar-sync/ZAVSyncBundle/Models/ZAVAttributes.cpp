/*
 * Copies the settings of calendars and their sources into attribute objects, compares them with
 * live objects and writes them back. For calendars these are separate steps: initWithCalendar
 * takes the snapshot, didCalendarChange tests a calendar against it, and
 * configureCalendarInDatabaseWithAttributes writes without comparing. For sources,
 * configureSourceInStoreWithAttributes compares and writes in one pass, sets the properties that
 * differ and tells whether there were any. That pass also deletes calendars when the attributes
 * withdraw tasks or events from a source. Optional values may be absent, and absence is compared
 * and copied like a value.
 */
#include "calendar-sync/ZAVSyncBundle/Models/ZAVAttributes.h"

#include <cinttypes>
#include <cstdio>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvelopeLog.h"
#include "platform/core/KQAutoreleasePool.h"
#include "platform/core/KQString.h"
#include "sync-support/JYWLog.h"

KQ_REGISTER_CLASS(ZAVCalendarAttributes)
KQ_REGISTER_CLASS(ZAVSourceAttributes)

namespace {

// The log lines of both classes go to this one handle, which is shared with the envelope code.
const KQLogHandle& phoneLog() { return kq::detail::calendarEnvelopeLog(); }

// These overloads turn an optional into something the log can print, with an empty KQValue for an
// absent one. A further type compared through sameObject or SourceChangeLog::differs needs its own
// overload here, above the templates that call it.
KQValue valueOf(const ZAVOptionalString& v) { return v ? KQValue(*v) : KQValue(); }
KQValue valueOf(const ZAVOptionalData& v) { return v ? KQValue(*v) : KQValue(); }
// A URL is shown as its absolute string.
KQValue valueOf(const ZAVOptionalURL& v) { return v ? KQValue(v->absoluteString()) : KQValue(); }
// Tests for presence, not for the number: an offset of 0 gives KQValue(0), and only a missing one
// gives the empty value.
KQValue valueOf(const std::optional<int64_t>& v) { return v ? KQValue(*v) : KQValue(); }

// Present and equal, or both absent.
template <class T>
bool sameObject(const char* name, const T& calendarValue, const T& snapshotValue)
{
    if (calendarValue == snapshotValue)
        return true;
    const KQValue calendarShown = JYWObfuscate(valueOf(calendarValue));
    const KQValue snapshotShown = JYWObfuscate(valueOf(snapshotValue));
    KQLogDefault(phoneLog(),
                 "_calendarPropertyIsEqualToAttributeProperty: Calendar and attributes property %{public}@ are "
                 "different: (calendar) %{public}@ != (attributes) %{public}@",
                 KQValue(name), calendarShown, snapshotShown);
    return false;
}

}  // namespace

// ---- calendars -----------------------------------------------------------------

std::shared_ptr<ZAVCalendarAttributes> ZAVCalendarAttributes::init()
{
    return std::shared_ptr<ZAVCalendarAttributes>(new ZAVCalendarAttributes());
}

// Takes a snapshot of the calendar's settings; a null calendar gives null, not an empty object. A
// property added here usually needs its counterpart in didCalendarChange and in
// configureCalendarInDatabaseWithAttributes, as the three lists are kept by hand.
std::shared_ptr<ZAVCalendarAttributes> ZAVCalendarAttributes::initWithCalendar(const std::shared_ptr<KQCalendar>& calendar)
{
    if (!calendar)
        return nullptr;
    auto a = init();
    const KQCalendar& c = *calendar;
    a->setUUID(c.calendarIdentifier());
    a->setTitle(c.title());
    // Stored with the opposite sense: a calendar that allows modifications gives isReadonly =
    // false. The comparison and the write-back negate it again, and isSchedulingProhibited below
    // works the same way with allowsScheduling.
    a->setIsReadonly(!c.allowsContentModifications());
    a->setIsHidden(c.isHidden());
    a->setIsImmutable(c.isImmutable());
    a->setIsInbox(c.isInbox());
    a->setIsNotificationsCollection(c.isNotificationsCollection());
    a->setIsSharingInvitation(c.isSharingInvitation());
    a->setIsSubscribed(c.isSubscribed());
    a->setIsHolidyCalendar(c.isSubscribedHolidayCalendar());
    a->setIsFamilyCalendar(c.isFamilyCalendar());
    a->setIsIgnoringEventAlerts(c.isIgnoringEventAlerts());
    a->setIsIgnoringSharedCalendarNotifications(c.isIgnoringSharedCalendarNotifications());
    a->setIsSchedulingProhibited(!c.allowsScheduling());
    a->setIsDefaultCalendarForStore(c.isDefaultSchedulingCalendar());
    a->setDigest(c.digest());
    a->setSymbolicColorName(c.symbolicColorName());
    a->setColorString(c.colorString());
    a->setDisplayOrder(c.displayOrder());
    a->setSharingStatus(c.sharingStatus());
    a->setSharedOwnerName(c.sharedOwnerName());
    a->setSharedOwnerAddress(c.sharedOwnerAddress());
    a->setSharingInvitationResponse(c.sharingInvitationResponse());
    a->setPublishedURL(c.publishURL());
    a->setCanBePublished(c.canBePublished());
    a->setCanBeShared(c.canBeShared());
    a->setIsPublished(c.isPublished());
    a->setExternalID(c.externalID());
    a->setExternalIdentificationTag(c.externalIdentificationTag());
    a->setSyncToken(c.syncToken());
    a->setExternalModificationTag(c.externalModificationTag());
    a->setExternalRepresentation(c.externalRepresentation());
    // The two yes-or-no answers are packed into one bit mask. A calendar for both kinds gets both
    // bits, and one that allows neither keeps 0.
    int32_t supported = 0;
    if (c.allowsEntityType(KQCalendarItemKind::Event))
        supported |= ZAVSupportsEvents;
    if (c.allowsEntityType(KQCalendarItemKind::Reminder))
        supported |= ZAVSupportsReminders;
    a->setSupportedEntityTypes(supported);
    a->setInvitationStatus(c.invitationStatus());
    a->setNotes(c.notes());
    a->setSubCalAccountID(c.subCalAccountID());
    a->setPushKey(c.pushKey());
    a->setSelfIdentityDisplayName(c.selfIdentityDisplayName());
    a->setSelfIdentityEmail(c.selfIdentityEmail());
    a->setSelfIdentityAddress(c.selfIdentityAddress());
    a->setSelfIdentityFirstName(c.selfIdentityFirstName());
    a->setSelfIdentityLastName(c.selfIdentityLastName());
    a->setOwnerIdentityDisplayName(c.ownerIdentityDisplayName());
    a->setOwnerIdentityEmail(c.ownerIdentityEmail());
    a->setOwnerIdentityAddress(c.ownerIdentityAddress());
    a->setOwnerIdentityFirstName(c.ownerIdentityFirstName());
    a->setOwnerIdentityLastName(c.ownerIdentityLastName());
    return a;
}

// Tells whether the calendar differs from this snapshot; a missing calendar counts as changed.
// Scalars are compared first and optional values after them, and the first difference ends the
// search. The identifier, the sync token and the two external tags appear in the log line but take
// no part in the comparison, so a difference in one of them alone gives false.
bool ZAVCalendarAttributes::didCalendarChange(const std::shared_ptr<KQCalendar>& calendar) const
{
    if (!calendar)
        return true;
    const KQCalendar& c = *calendar;
    {
        const KQValue title = JYWObfuscate(valueOf(_title));
        const KQValue uuid = valueOf(_UUID);
        const KQValue calendarToken = JYWObfuscate(valueOf(c.syncToken()));
        const KQValue calendarModification = JYWObfuscate(valueOf(c.externalModificationTag()));
        const KQValue calendarIdentification = JYWObfuscate(valueOf(c.externalIdentificationTag()));
        const KQValue token = JYWObfuscate(valueOf(_syncToken));
        const KQValue modification = JYWObfuscate(valueOf(_externalModificationTag));
        const KQValue identification = JYWObfuscate(valueOf(_externalIdentificationTag));
        KQLogDefault(phoneLog(),
                     "Checking to see if calendar with title %{public}@ identifier %{public}@ and syncToken %{public}@ "
                     "and externalModificationTag %{public}@ and externalIdentificationTag %{public}@ has changed. New "
                     "syncToken and externalModificationTag and externalIdentificationTag are %{public}@ and "
                     "%{public}@ and %{public}@",
                     title, uuid, calendarToken, calendarModification, calendarIdentification, token, modification,
                     identification);
    }

    // Plain values first, in the order the watch's side compares them.
    const bool sameScalars = _isReadonly == !c.allowsContentModifications() && _isHidden == c.isHidden()
        && _isImmutable == c.isImmutable() && _isInbox == c.isInbox()
        && _isNotificationsCollection == c.isNotificationsCollection()
        && _isSharingInvitation == c.isSharingInvitation() && _isSubscribed == c.isSubscribed()
        && _isHolidyCalendar == c.isSubscribedHolidayCalendar() && _isFamilyCalendar == c.isFamilyCalendar()
        && _isIgnoringEventAlerts == c.isIgnoringEventAlerts()
        && _isIgnoringSharedCalendarNotifications == c.isIgnoringSharedCalendarNotifications()
        && _isSchedulingProhibited == !c.allowsScheduling()
        && _isDefaultCalendarForStore == c.isDefaultSchedulingCalendar() && _displayOrder == c.displayOrder()
        && _sharingStatus == c.sharingStatus() && _sharingInvitationResponse == c.sharingInvitationResponse()
        && _canBePublished == c.canBePublished() && _canBeShared == c.canBeShared()
        && _isPublished == c.isPublished() && _invitationStatus == c.invitationStatus()
        && ((_supportedEntityTypes & ZAVSupportsEvents) != 0) == c.allowsEntityType(KQCalendarItemKind::Event)
        && ((_supportedEntityTypes & ZAVSupportsReminders) != 0) == c.allowsEntityType(KQCalendarItemKind::Reminder);
    // A scalar difference returns here without naming the property, because only sameObject logs
    // one. The two mask tests above use != 0 to get a plain bool; a masked bit with a value other
    // than 1 would never equal true.
    if (!sameScalars)
        return true;

    // The && chain stops at the first mismatch, so at most one property is logged per call. If
    // digest and notes both differ, the log names digest, and notes is not looked at. Both
    // arguments must have the same type, as sameObject deduces one T from the two.
    const bool sameObjects = sameObject("title", c.unlocalizedTitle(), _title)
        && sameObject("digest", c.digest(), _digest)
        && sameObject("symbolicColorName", c.symbolicColorName(), _symbolicColorName)
        && sameObject("colorString", c.colorString(), _colorString) && sameObject("notes", c.notes(), _notes)
        && sameObject("subCalAccountID", c.subCalAccountID(), _subCalAccountID)
        && sameObject("pushKey", c.pushKey(), _pushKey)
        && sameObject("sharedOwnerName", c.sharedOwnerName(), _sharedOwnerName)
        && sameObject("sharedOwnerAddress", c.sharedOwnerAddress(), _sharedOwnerAddress)
        && sameObject("publishedURL", c.publishURL(), _publishedURL)
        && sameObject("externalID", c.externalID(), _externalID)
        && sameObject("externalRepresentation", c.externalRepresentation(), _externalRepresentation)
        && sameObject("selfIdentityDisplayName", c.selfIdentityDisplayName(), _selfIdentityDisplayName)
        && sameObject("selfIdentityEmail", c.selfIdentityEmail(), _selfIdentityEmail)
        && sameObject("selfIdentityAddress", c.selfIdentityAddress(), _selfIdentityAddress)
        && sameObject("selfIdentityFirstName", c.selfIdentityFirstName(), _selfIdentityFirstName)
        && sameObject("selfIdentityLastName", c.selfIdentityLastName(), _selfIdentityLastName)
        && sameObject("ownerIdentityDisplayName", c.ownerIdentityDisplayName(), _ownerIdentityDisplayName)
        && sameObject("ownerIdentityAddress", c.ownerIdentityAddress(), _ownerIdentityAddress)
        && sameObject("ownerIdentityEmail", c.ownerIdentityEmail(), _ownerIdentityEmail)
        && sameObject("ownerIdentityFirstName", c.ownerIdentityFirstName(), _ownerIdentityFirstName)
        && sameObject("ownerIdentityLastName", c.ownerIdentityLastName(), _ownerIdentityLastName);
    if (!sameObjects)
        return true;

    // Reached only when every comparison held, so each call that returns false for a calendar also
    // leaves this line in the log.
    const KQValue title = JYWObfuscate(valueOf(_title));
    const KQValue uuid = valueOf(_UUID);
    KQLogDefault(phoneLog(), "No changes for calendar with title %{public}@, identifier %{public}@", title, uuid);
    return false;
}

// Writes the values of the attributes argument, not those of this class's own fields, onto the
// calendar. If one of the three arguments is null, the calendar is left untouched. Every setter
// runs whether or not the value differs, and an absent optional is passed on as absent, so it
// replaces an older value instead of keeping it. Nothing is committed to the store here.
void ZAVCalendarAttributes::configureCalendarInDatabaseWithAttributes(const std::shared_ptr<KQCalendar>& calendar,
                                                                      const std::shared_ptr<KQCalendarStore>& store,
                                                                      const std::shared_ptr<ZAVCalendarAttributes>& attributes)
{
    if (!calendar || !store || !attributes)
        return;
    KQCalendar& c = *calendar;
    const ZAVCalendarAttributes& a = *attributes;
    c.setCalendarIdentifier(a.UUID());
    c.setTitle(a.title());
    // Undoes the negation made by initWithCalendar: isReadonly = true becomes
    // allowsContentModifications = false.
    c.setAllowsContentModifications(!a.isReadonly());
    c.setHidden(a.isHidden());
    c.setImmutable(a.isImmutable());
    c.setInbox(a.isInbox());
    c.setNotificationsCollection(a.isNotificationsCollection());
    c.setSharingInvitation(a.isSharingInvitation());
    c.setSubscribed(a.isSubscribed());
    c.setSubscribedHolidayCalendar(a.isHolidyCalendar());
    c.setFamilyCalendar(a.isFamilyCalendar());
    c.setIgnoringEventAlerts(a.isIgnoringEventAlerts());
    c.setIgnoringSharedCalendarNotifications(a.isIgnoringSharedCalendarNotifications());
    // The second negated pair: a prohibited scheduling is written as allowsScheduling = false.
    c.setAllowsScheduling(!a.isSchedulingProhibited());
    c.setDefaultSchedulingCalendar(a.isDefaultCalendarForStore());
    c.setDigest(a.digest());
    c.setSymbolicColorName(a.symbolicColorName());
    c.setColorString(a.colorString());
    c.setDisplayOrder(a.displayOrder());
    c.setSharingStatus(a.sharingStatus());
    c.setSharedOwnerName(a.sharedOwnerName());
    c.setSharedOwnerAddress(a.sharedOwnerAddress());
    c.setSharingInvitationResponse(a.sharingInvitationResponse());
    c.setPublishURL(a.publishedURL());
    c.setCanBePublished(a.canBePublished());
    c.setCanBeShared(a.canBeShared());
    c.setPublished(a.isPublished());
    c.setExternalID(a.externalID());
    c.setExternalIdentificationTag(a.externalIdentificationTag());
    c.setSyncToken(a.syncToken());
    c.setExternalModificationTag(a.externalModificationTag());
    c.setExternalRepresentation(a.externalRepresentation());
    c.setInvitationStatus(a.invitationStatus());
    c.setNotes(a.notes());
    c.setSubCalAccountID(a.subCalAccountID());
    c.setPushKey(a.pushKey());
    c.setSelfIdentityDisplayName(a.selfIdentityDisplayName());
    c.setSelfIdentityEmail(a.selfIdentityEmail());
    c.setSelfIdentityAddress(a.selfIdentityAddress());
    c.setSelfIdentityFirstName(a.selfIdentityFirstName());
    c.setSelfIdentityLastName(a.selfIdentityLastName());
    c.setOwnerIdentityDisplayName(a.ownerIdentityDisplayName());
    c.setOwnerIdentityEmail(a.ownerIdentityEmail());
    c.setOwnerIdentityAddress(a.ownerIdentityAddress());
    c.setOwnerIdentityFirstName(a.ownerIdentityFirstName());
    c.setOwnerIdentityLastName(a.ownerIdentityLastName());
}

// ---- sources -------------------------------------------------------------------

std::shared_ptr<ZAVSourceAttributes> ZAVSourceAttributes::init()
{
    return std::shared_ptr<ZAVSourceAttributes>(new ZAVSourceAttributes());
}

// Takes a snapshot of the source's settings, or gives null for a null source. The result can be
// passed as the attributes of configureSourceInStoreWithAttributes, which applies it to another
// source.
std::shared_ptr<ZAVSourceAttributes> ZAVSourceAttributes::initWithSource(const std::shared_ptr<KQCalendarSource>& source)
{
    if (!source)
        return nullptr;
    auto a = init();
    const KQCalendarSource& s = *source;
    a->setName(s.title());
    a->setDefaultAlarmOffset(s.defaultAlarmOffset());
    // The enum is kept as a plain integer; configureSourceInStoreWithAttributes casts it back to
    // KQCalendarSourceType.
    a->setType(static_cast<int64_t>(s.sourceType()));
    a->setIsEnabled(s.isEnabled());
    a->setIsSocialNetworkSource(s.isSocialNetworkSource());
    a->setUsesSelfAttendee(s.usesSelfAttendee());
    a->setConstraintsDescriptionPath(s.constraintsDescriptionPath());
    a->setExternalID(s.externalID());
    a->setExternalModificationTag(s.externalModificationTag());
    a->setCreatorBundleID(s.creatorBundleID());
    a->setCreatorCodeSigningIdentity(s.creatorCodeSigningIdentity());
    // The source's own identifier travels under the name accountPersistentID and is written back
    // with setSourceIdentifier.
    a->setAccountPersistentID(s.sourceIdentifier());
    a->setSupportsSharedCalendars(s.supportsSharedCalendars());
    a->setAllowsTasks(s.allowsTasks());
    a->setAllowsEvents(s.allowsEvents());
    a->setAllowsCalendarAddDeleteModify(s.allowsCalendarAddDeleteModify());
    a->setOnlyCreatorCanModify(s.onlyCreatorCanModify());
    a->setSnoozeAlarmRequiresDetach(s.snoozeAlarmRequiresDetach());
    a->setSupportsAlarmAcknowledgedDate(s.supportsAlarmAcknowledgedDate());
    // Derived from the source type, not read from a setting of its own. It is shown by
    // description, but configureSourceInStoreWithAttributes has no separate step for it, as it
    // applies the type.
    a->setIsLocalStore(s.sourceType() == KQCalendarSourceType::Local);
    return a;
}

std::string ZAVSourceAttributes::description() const
{
    auto text = [](const ZAVOptionalString& v) { return v.value_or("(null)"); };
    auto flag = [](bool v) { return std::string(v ? "1" : "0"); };
    // The fixed text takes 24 characters, so even a pointer printed as 0x and 16 digits needs 43
    // bytes with the terminator. snprintf would cut a longer form off and not overrun the buffer.
    char head[64];
    std::snprintf(head, sizeof head, "<ZAVSourceAttributes (%p)\n", static_cast<const void*>(this));
    std::string out = head;
    out += "  name: " + text(_name) + "\n";
    out += "  defaultAlarmOffset: " + (_defaultAlarmOffset ? std::to_string(*_defaultAlarmOffset) : std::string("(null)")) + "\n";
    out += "  type: " + std::to_string(static_cast<int32_t>(_type)) + "\n";
    out += "  isEnabled: " + flag(_isEnabled) + "\n";
    out += "  isSocialNetworkSource: " + flag(_isSocialNetworkSource) + "\n";
    out += "  usesSelfAttendee: " + flag(_usesSelfAttendee) + "\n";
    out += "  constraintsDescriptionPath: " + text(_constraintsDescriptionPath) + "\n";
    out += "  externalID: " + text(_externalID) + "\n";
    out += "  externalModificationTag: " + text(_externalModificationTag) + "\n";
    out += "  creatorBundleID: " + text(_creatorBundleID) + "\n";
    out += "  creatorCodeSigningIdentity: " + text(_creatorCodeSigningIdentity) + "\n";
    out += "  accountPersistentID: " + text(_accountPersistentID) + "\n";
    out += "  supportsSharedCalendars: " + flag(_supportsSharedCalendars) + "\n";
    out += "  allowsTasks: " + flag(_allowsTasks) + "\n";
    out += "  allowsEvents: " + flag(_allowsEvents) + "\n";
    out += "  allowsCalendarAddModifyDelete: " + flag(_allowsCalendarAddDeleteModify) + "\n";
    out += "  onlyCreatorCanModify: " + flag(_onlyCreatorCanModify) + "\n";
    out += "  snoozeAlarmRequiresDetach: " + flag(_snoozeAlarmRequiresDetach) + "\n";
    out += "  supportsAlarmAcknowledgedDate: " + flag(_supportsAlarmAcknowledgedDate) + "\n";
    out += "  isLocalStore: " + flag(_isLocalStore) + "\n";
    return out + ">";
}

// Removes the source's calendars of one kind and then commits the store once. With three calendars
// there are three uncommitted removals and one commit. A calendar that cannot be removed is logged
// and skipped, so the others still go. Nothing is returned, so a caller learns of failures from
// the log alone; a null source or store does nothing.
void ZAVSourceAttributes::deleteWhateverCalendarsInSourceInStore(KQCalendarItemKind kind,
                                                                 const std::shared_ptr<KQCalendarSource>& source,
                                                                 const std::shared_ptr<KQCalendarStore>& store)
{
    if (!source || !store)
        return;
    for (auto& calendar : source->calendarsForEntityType(kind)) {
        const KQValue identifier = valueOf(calendar->calendarIdentifier());
        KQLogDefault(phoneLog(), "Performing a priori deletion of calendar %{public}@", identifier);
        // Immutability is lifted before the removal is tried, and it stays lifted on a calendar
        // that could not be removed.
        calendar->setImmutable(false);
        KQErrorRef error;
        // The false argument leaves the removal uncommitted; the commit after the loop saves them
        // together.
        if (store->removeCalendarCommitError(calendar, false, &error))
            continue;
        // One more try; only a second failure is worth a line.
        KQErrorRef retryError;
        if (!store->removeCalendarCommitError(calendar, false, &retryError)) {
            const KQValue shown = JYWObfuscate(identifier);
            // The second try's error is preferred. If that try failed without giving one, the
            // error of the first try is shown.
            KQLogError(phoneLog(), "Deletion of calendar %{public}@ didn't go so well: %{public}@", shown,
                       retryError ? *retryError : *error);
        }
    }
    // Both results are declared outside the block, so they can still be read after the autorelease
    // pool has ended. The commit also runs when the list was empty or some removals failed.
    KQErrorRef commitError;
    bool committed = false;
    {
        KQAutoreleasePool pool;
        committed = store->commit(&commitError);
    }
    if (!committed)
        KQLogError(phoneLog(), "Error committing store after preemptive deletion of calendars: %{public}@", *commitError);
    else
        KQLogDefault(phoneLog(), "Successful save after deleting very suspicious calendars.");
}

namespace {


// Pairs the comparison of a source property with its log line and remembers whether anything
// differed. One object serves a whole configuration pass, and its changed flag becomes the result
// of that pass.
struct SourceChangeLog {
    // Fixed when the pass starts, so each line carries the same ID even after the source's
    // identifier has been replaced.
    const KQValue persistentID;
    bool changed = false;

    // Logs a change and marks the pass as changed without comparing anything itself; a caller must
    // already know that the values differ.
    void line(const char* field, const KQValue& from, const KQValue& to) {
        changed = true;
        KQLogDefault(phoneLog(),
                     "Source's '%@' property has changed from [%@] to [%@].  Source's persistent ID: [%{public}@]",
                     KQValue(field), from, to, persistentID);
    }
    template <class T>
    bool differs(const char* field, const T& current, const T& wanted, bool obfuscate) {
        if (current == wanted)
            return false;
        const KQValue from = obfuscate ? JYWObfuscate(valueOf(current)) : valueOf(current);
        const KQValue to = obfuscate ? JYWObfuscate(valueOf(wanted)) : valueOf(wanted);
        line(field, from, to);
        return true;
    }
    // For flags, chosen by leaving out the fourth argument. The values are logged through
    // KQString::yesNo, so going from true to false is shown as two words, not as numbers.
    bool differs(const char* field, bool current, bool wanted) {
        if (current == wanted)
            return false;
        line(field, KQValue(KQString::yesNo(current)), KQValue(KQString::yesNo(wanted)));
        return true;
    }
};

}  // namespace

// Brings a source in line with the attributes, one property at a time, and touches only what
// differs. It returns true if at least one property differed, and false both when all matched and
// when an argument was null, so false does not prove that the source was checked. Property changes
// are not committed here; a caller that gets true still has to save them.
bool ZAVSourceAttributes::configureSourceInStoreWithAttributes(const std::shared_ptr<KQCalendarSource>& source,
                                                               const std::shared_ptr<KQCalendarStore>& store,
                                                               const std::shared_ptr<ZAVSourceAttributes>& attributes)
{
    if (!source || !store || !attributes)
        return false;
    const ZAVSourceAttributes& a = *attributes;
    KQCalendarSource& s = *source;
    // Uses the ID from the attributes, the one the source will have at the end of the pass, not
    // the one it may have now.
    SourceChangeLog log{JYWObfuscate(valueOf(a.accountPersistentID()))};
    KQLogDefault(phoneLog(), "Starting configuration of source with persistent ID: [%{public}@].", log.persistentID);

    // The pattern for the properties below: differs logs and counts the change, then the setter
    // runs. With a title of "Work" and a wanted name of "Home" it returns true, the title is set
    // and the method will return true. The getter must be read before the setter runs, or the log
    // would lose the old value.
    if (log.differs("name", s.title(), a.name(), true))
        s.setTitle(a.name());
    if (log.differs("defaultAlarmOffset", s.defaultAlarmOffset(), a.defaultAlarmOffset(), false))
        s.setDefaultAlarmOffset(a.defaultAlarmOffset());
    // Compared by hand because the source holds an enum and the attributes hold an integer. As
    // differs is not used, line has to be called here to log the change and set the flag.
    if (static_cast<int64_t>(s.sourceType()) != a.type()) {
        log.line("type", KQValue(static_cast<int64_t>(s.sourceType())), KQValue(a.type()));
        s.setSourceType(static_cast<KQCalendarSourceType>(a.type()));
    }
    if (log.differs("enabled", s.isEnabled(), a.isEnabled()))
        s.setEnabled(a.isEnabled());
    if (log.differs("isSocialNetworkSource", s.isSocialNetworkSource(), a.isSocialNetworkSource()))
        s.setSocialNetworkSource(a.isSocialNetworkSource());
    if (log.differs("usesSelfAttendee", s.usesSelfAttendee(), a.usesSelfAttendee()))
        s.setUsesSelfAttendee(a.usesSelfAttendee());
    if (log.differs("constraintsDescriptionPath", s.constraintsDescriptionPath(), a.constraintsDescriptionPath(), false))
        s.setConstraintsDescriptionPath(a.constraintsDescriptionPath());
    if (log.differs("externalID", s.externalID(), a.externalID(), true))
        s.setExternalID(a.externalID());
    if (log.differs("externalModificationTag", s.externalModificationTag(), a.externalModificationTag(), false))
        s.setExternalModificationTag(a.externalModificationTag());
    if (log.differs("creatorBundleID", s.creatorBundleID(), a.creatorBundleID(), true))
        s.setCreatorBundleID(a.creatorBundleID());
    if (log.differs("creatorCodeSigningIdentity", s.creatorCodeSigningIdentity(), a.creatorCodeSigningIdentity(), true))
        s.setCreatorCodeSigningIdentity(a.creatorCodeSigningIdentity());
    // This may replace the source's identifier in the middle of the pass, which is why the log
    // object keeps its own copy of the ID.
    if (log.differs("accountPersistentID", s.sourceIdentifier(), a.accountPersistentID(), true))
        s.setSourceIdentifier(a.accountPersistentID());
    if (log.differs("supportsSharedCalendars", s.supportsSharedCalendars(), a.supportsSharedCalendars()))
        s.setSupportsSharedCalendars(a.supportsSharedCalendars());
    // Taking a kind away first removes the source's calendars of that kind.
    if (log.differs("allowsTasks", s.allowsTasks(), a.allowsTasks())) {
        // Runs only on a change from allowed to not allowed. A source that already forbids tasks
        // keeps whatever task calendars it has, and allowing tasks deletes nothing. The deletion
        // comes before the setter, so it works while the source still allows the kind.
        if (!a.allowsTasks())
            deleteSourcesTaskCalendarsInStore(source, store);
        s.setAllowsTasks(a.allowsTasks());
    }
    if (log.differs("allowsEvents", s.allowsEvents(), a.allowsEvents())) {
        // The same rule for event calendars: they are deleted while allowsEvents is still true,
        // and the flag is cleared afterwards.
        if (!a.allowsEvents())
            deleteSourcesEventCalendarsInStore(source, store);
        // Set in both directions, and no result of the deletion is looked at first.
        s.setAllowsEvents(a.allowsEvents());
    }
    if (log.differs("allowsCalendarAddDeleteModify", s.allowsCalendarAddDeleteModify(), a.allowsCalendarAddDeleteModify()))
        s.setAllowsCalendarAddDeleteModify(a.allowsCalendarAddDeleteModify());
    if (log.differs("onlyCreatorCanModify", s.onlyCreatorCanModify(), a.onlyCreatorCanModify()))
        s.setOnlyCreatorCanModify(a.onlyCreatorCanModify());
    if (log.differs("snoozeAlarmRequiresDetach", s.snoozeAlarmRequiresDetach(), a.snoozeAlarmRequiresDetach()))
        s.setSnoozeAlarmRequiresDetach(a.snoozeAlarmRequiresDetach());
    if (log.differs("supportsAlarmAcknowledgedDate", s.supportsAlarmAcknowledgedDate(), a.supportsAlarmAcknowledgedDate()))
        s.setSupportsAlarmAcknowledgedDate(a.supportsAlarmAcknowledgedDate());

    KQLogDefault(phoneLog(), "Completed configuration of source with persistent ID: [%{public}@].", log.persistentID);
    // True after any logged difference, including one in a flag that led to deletions.
    return log.changed;
}

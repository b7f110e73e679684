/*
 * Turns codes and their arguments into the English texts confdevctl shows. A ConfigProblem goes
 * down a chain: message calls sheetMessage, whose default goes on to planMessage, then
 * fileMessage, then valueMessage, and the first with a case for the code words it. Arguments are
 * taken by position, so whoever creates a problem must fill them in the order its text expects.
 * Link, history and apply results are worded by functions of their own, outside the chain.
 */
#include "factwording.h"

#include "prj/document/closestname.h"
#include "prj/document/configfield.h"

namespace {

using Code = ConfigProblem::Code;
using Fault = ModuleAddressRule::Fault;

// Words the part after the colon, for a module address as well as for a subnet mask: the two Mask
// faults describe a mask, the others an address.
QString addressFault(Fault fault)
{
    switch (fault) {
    case Fault::None:
        return QString();
    case Fault::Unspecified:
        return QStringLiteral("the unspecified address");
    case Fault::LimitedBroadcast:
        return QStringLiteral("the broadcast address");
    case Fault::Loopback:
        return QStringLiteral("a loopback address (127.0.0.0/8)");
    case Fault::Multicast:
        return QStringLiteral("a multicast address (224.0.0.0/4)");
    case Fault::Reserved:
        return QStringLiteral("a reserved address (240.0.0.0/4)");
    case Fault::SubnetNetwork:
        return QStringLiteral("the network address of its subnet");
    case Fault::SubnetBroadcast:
        return QStringLiteral("the broadcast address of its subnet");
    case Fault::MaskWithHoles:
        return QStringLiteral("its ones must be contiguous, such as 255.255.255.0");
    case Fault::MaskWithoutNetwork:
        return QStringLiteral("it leaves no bit for the network");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new Fault lacks a case.
    return QString();
}

// The subnet's own addresses are told with the mask that makes them so.
QString moduleAddress(const QStringList &arguments, Fault fault)
{
    QString text = QStringLiteral("%1 is not an address a module can have: %2")
                       .arg(arguments.value(0), addressFault(fault));
    if (fault == Fault::SubnetNetwork || fault == Fault::SubnetBroadcast) {
        text += QStringLiteral(" (mask %1)").arg(arguments.value(1));
    }
    return text;
}

QString interfaceOfBlock(const QString &block)
{
    if (block == QLatin1String("uart")) {
        return QStringLiteral("serial");
    }
    if (block == QLatin1String("can")) {
        return QStringLiteral("CAN");
    }
    // Every block other than uart and can reads as Ethernet, so a block on another interface needs
    // a test of its own above.
    return QStringLiteral("Ethernet");
}

// The value no two modules may share, by the column that holds it.
QString sharedValue(const QString &column)
{
    if (column == QLatin1String("eth.ip")) {
        return QStringLiteral("the same IP address");
    }
    if (column == QLatin1String("mqtt.clientId")) {
        return QStringLiteral("the same MQTT client id");
    }
    // The fallback for every column but the two above; another column whose value must be unique
    // needs its own test before this line.
    return QStringLiteral("the same CAN address");
}

QString notAllowed(const ConfigProblem &problem)
{
    const QString value = problem.arguments.value(0);
    // The result may be null, for a path that names no field; the list of allowed values is then
    // left empty.
    const ConfigField *field = ConfigField::find(problem.path);
    // An empty value would leave a gap at the start, so for a switch it reads "nothing is not
    // allowed (allowed: true or false)".
    return QStringLiteral("%1 is not allowed (allowed: %2)")
        .arg(value.isEmpty() ? QStringLiteral("nothing") : value,
             field ? FactWording::allowed(*field) : QString());
}

// The wording of the codes about a value or the Ethernet settings.
QString valueMessage(const ConfigProblem &problem)
{
    // value(n) gives an empty string past the end of the list, where at(n) must not be called, so
    // a problem with too few arguments still gets a text.
    const QStringList &a = problem.arguments;
    switch (problem.code) {
    case Code::NotAllowed:
        return notAllowed(problem);
    case Code::ZeroCharacter:
        return QStringLiteral("a zero character would end the text in the module");
    case Code::NotLatin1Secret:
        // Does not show the character, unlike the next case, because that would reveal part of a
        // secret.
        return QStringLiteral("a character has no Latin-1 form");
    case Code::NotLatin1:
        return QStringLiteral("the character %1 (U+%2) has no Latin-1 form").arg(a.value(0), a.value(1));
    case Code::TooLong:
        return QStringLiteral("%1 bytes, at most %2 fit").arg(a.value(0), a.value(1));
    case Code::NotSubnetMask:
        return QStringLiteral("%1 is not a subnet mask: %2")
            .arg(a.value(0), addressFault(problem.addressFault));
    case Code::NotModuleAddress:
        return moduleAddress(a, problem.addressFault);
    case Code::GatewayOutsideSubnet:
        return QStringLiteral("%1 lies outside the subnet of %2/%3").arg(a.value(0), a.value(1), a.value(2));
    default:
        // The end of the chain: a code that none of the four functions knows gets an empty text,
        // so a new code needs a case in one of them.
        return QString();
    }
}

// Words the codes about reading a configuration file and about its structure; the rest goes on to
// valueMessage.
QString fileMessage(const ConfigProblem &problem)
{
    const QStringList &a = problem.arguments;
    switch (problem.code) {
    case Code::CannotRead:
        return QStringLiteral("cannot read %1: %2").arg(a.value(0), a.value(1));
    case Code::MalformedJson:
        return QStringLiteral("malformed JSON at byte %1: %2").arg(a.value(0), a.value(1));
    case Code::NotJsonObject:
        return QStringLiteral("expected a JSON object");
    case Code::FormatMissing:
        return QStringLiteral("missing; a configuration file starts with \"format\": %1").arg(a.value(0));
    case Code::FormatUnknown:
        // The version found comes first in the arguments, the one this program reads second.
        return QStringLiteral("version %1 is not known (this program reads version %2)")
            .arg(a.value(0), a.value(1));
    case Code::NotObject:
        return QStringLiteral("expected an object");
    case Code::UnknownFileKey:
        return QStringLiteral("unknown key (known: %1)").arg(a.value(0));
    case Code::NotMac:
        return QStringLiteral("expected six hexadecimal bytes such as 12:a0:0c:2e:ef:9e");
    case Code::NotInterfaceMask:
        // Only the upper bound is an argument: 15 gives "expected a whole number 0-15".
        return QStringLiteral("expected a whole number 0-%1").arg(a.value(0));
    case Code::NotOfServerTypeInFile:
        return QStringLiteral("does not belong to serverType %1").arg(a.value(0));
    case Code::NeedsServerTypeInBlock:
        return QStringLiteral("needs mqtt.serverType in the same block");
    default:
        return valueMessage(problem);
    }
}

// The closest keys when the key looks like a slip, otherwise all of them.
QString unknownKey(const QString &key, const QStringList &keys)
{
    const QString hint = ClosestName::hint(key, keys);
    if (!hint.isEmpty()) {
        // The hint follows without a space, so its separator has to come with it from ClosestName.
        return QStringLiteral("unknown key") + hint;
    }
    return QStringLiteral("unknown key (keys: %1)").arg(keys.join(QStringLiteral(", ")));
}

// Words the codes about key=value assignments and about what can be written to the target module;
// the rest goes on to fileMessage.
QString planMessage(const ConfigProblem &problem)
{
    const QStringList &a = problem.arguments;
    switch (problem.code) {
    case Code::NotAssignment:
        return QStringLiteral("\"%1\" is not key=value").arg(a.value(0));
    case Code::IdentityNotSettable:
        return QStringLiteral("the module's identity cannot be set");
    case Code::UnknownAssignmentKey:
        // The known keys arrive as one argument, joined by a comma and a space. The split has to
        // use the same separator, otherwise ClosestName would be given one long name instead of
        // single keys.
        return unknownKey(problem.path, a.value(0).split(QStringLiteral(", ")));
    case Code::NotOfWantedServerType:
        return QStringLiteral("does not belong to the server type the module will have; "
                              "set mqtt.serverType with it");
    case Code::WrittenEmpty:
        return QStringLiteral("not in the file, and the module (of another server type) has "
                              "none to keep: it is written empty");
    case Code::NoInterface:
        // The argument is a block's name: "uart" gives "the target module has no serial
        // interface".
        return QStringLiteral("the target module has no %1 interface").arg(interfaceOfBlock(a.value(0)));
    default:
        return fileMessage(problem);
    }
}

// The start of the chain, for problems of files and assignments too. A code with a case here never
// reaches the later functions, so a second case for it there would have no effect.
QString sheetMessage(const ConfigProblem &problem)
{
    const QStringList &a = problem.arguments;
    switch (problem.code) {
    case Code::NotUtf8Sheet:
        return QStringLiteral("the sheet is not UTF-8 text");
    case Code::EmptySheet:
        return QStringLiteral("the sheet is empty");
    case Code::TextAfterClosingQuote:
        return QStringLiteral("row %1: text after a closing quote").arg(a.value(0));
    case Code::QuoteNotClosed:
        return QStringLiteral("row %1: a quote is not closed").arg(a.value(0));
    case Code::TooManyCells:
        return QStringLiteral("row %1: %2 cells, the header has %3").arg(a.value(0), a.value(1), a.value(2));
    case Code::UnknownColumn:
        // uid goes in front of the keys from the argument, so that a slip for uid can be matched
        // as well and the full list names it.
        return unknownKey(problem.path,
                          QStringList{QStringLiteral("uid")} + a.value(0).split(QStringLiteral(", ")));
    case Code::ColumnTwice:
        return QStringLiteral("column twice");
    case Code::NoUidColumn:
        return QStringLiteral("the sheet has no uid column");
    case Code::UidNotFound:
        return QStringLiteral("module \"%1\" not found by the search").arg(a.value(0));
    case Code::UidAlreadyInRow:
        return QStringLiteral("uid already in row %1").arg(a.value(0));
    case Code::SameValueAsRow:
        // The path picks the words for the value, and the first argument is the row: eth.ip and 3
        // give "the same IP address as row 3", followed by the second argument in parentheses.
        return QStringLiteral("%1 as row %2 (%3)").arg(sharedValue(problem.path), a.value(0), a.value(1));
    case Code::SameValueAsModule:
        return QStringLiteral("%1 as module %2 (%3)").arg(sharedValue(problem.path), a.value(0), a.value(1));
    case Code::SameValueAsOutsider:
        // Differs from the case above only in telling that the other module has no row in the
        // sheet, so the user does not look for one.
        return QStringLiteral("%1 as module %2, not in the sheet (%3)")
            .arg(sharedValue(problem.path), a.value(0), a.value(1));
    case Code::GatewayOutsideModuleSubnet:
        return QStringLiteral("%1 is outside the module's subnet %2/%3")
            .arg(a.value(0), a.value(1), a.value(2));
    default:
        return planMessage(problem);
    }
}

QString historyOperation(HistoryFailure::Operation operation)
{
    switch (operation) {
    case HistoryFailure::Operation::Open:
        return QStringLiteral("open");
    case HistoryFailure::Operation::Read:
        return QStringLiteral("read");
    case HistoryFailure::Operation::Write:
        return QStringLiteral("write");
    }
    return QString();
}

// Only System and NewerSchema read a further field of the failure; the other reasons have a fixed
// text.
QString historyReason(const HistoryFailure &failure)
{
    switch (failure.reason) {
    case HistoryFailure::Reason::System:
        return failure.systemReason;
    case HistoryFailure::Reason::DriverMissing:
        return QStringLiteral("the Qt SQLite driver is not installed");
    case HistoryFailure::Reason::NotHistoryFile:
        return QStringLiteral("not a history file (no schema version)");
    case HistoryFailure::Reason::NewerSchema:
        return QStringLiteral("written by a newer version (schema %1)").arg(failure.schemaVersion);
    case HistoryFailure::Reason::ReadOnly:
        return QStringLiteral("opened read-only");
    case HistoryFailure::Reason::ServerDriverMissing:
        return QStringLiteral("the Qt PostgreSQL driver is not installed");
    case HistoryFailure::Reason::PasswordInAddress:
        return QStringLiteral("the address holds a password: give it in ~/.pgpass or PGPASSWORD instead");
    case HistoryFailure::Reason::BadServerAddress:
        return QStringLiteral("not an address of the form postgresql://user@host:port/dbname");
    }
    return QString();
}

// 1200 and 9600 become "1200, 9600"; an empty list gives an empty text.
QString joined(const QVector<qint64> &values)
{
    QStringList texts;
    for (qint64 value : values) {
        texts << QString::number(value);
    }
    return texts.join(QStringLiteral(", "));
}

} // namespace

QString FactWording::problem(const ConfigProblem &problem)
{
    const QString text = message(problem);
    // The path tells where the problem lies: mqtt with NotObject gives "mqtt: expected an object".
    // Without a path the colon is left out too.
    return problem.path.isEmpty() ? text : problem.path + QStringLiteral(": ") + text;
}

QString FactWording::message(const ConfigProblem &problem)
{
    return sheetMessage(problem);
}

QString FactWording::message(const SheetPlan::Problem &problem)
{
    // The column takes the place of the path, by which sharedValue, unknownKey and notAllowed
    // work, so a sheet's problem goes through the same chain as a file's.
    return message(ConfigProblem{problem.severity, problem.column, problem.code, problem.arguments,
                                 problem.addressFault});
}

QString FactWording::failure(const ExchangeFailure &failure)
{
    return failure.text();
}

// States the fact without advice or a full stop, because ErrorReport::linkNotOpened appends the
// next step to it or passes it on as the reason.
QString FactWording::linkFailure(const LinkFailure &failure)
{
    switch (failure.reason) {
    case LinkFailure::Reason::SerialNotOpened:
        // Without a system reason the colon is left out as well, so the text does not break off
        // after it.
        if (failure.systemReason.isEmpty()) {
            return QStringLiteral("cannot open %1").arg(failure.portName);
        }
        return QStringLiteral("cannot open %1: %2").arg(failure.portName, failure.systemReason);
    case LinkFailure::Reason::UdpPortHeld:
        return QStringLiteral("UDP port %1 is held by another program").arg(failure.udpPort);
    case LinkFailure::Reason::NoBroadcastAddress:
        return QStringLiteral("no network address to broadcast from");
    }
    return QString();
}

QString FactWording::outcome(ApplyReport::Outcome outcome)
{
    switch (outcome) {
    case ApplyReport::Outcome::Unchanged:
        return QStringLiteral("unchanged");
    case ApplyReport::Outcome::Verified:
        return QStringLiteral("written and verified");
    case ApplyReport::Outcome::Mismatch:
        return QStringLiteral("written but MISMATCH");
    case ApplyReport::Outcome::Failed:
        return QStringLiteral("failed");
    }
    return QString();
}

QString FactWording::blockError(const ApplyReport::Block &block)
{
    // failure is worded only for Failed. A Mismatch gets an empty text here, like Unchanged and
    // Verified; outcome is what tells it.
    if (block.outcome != ApplyReport::Outcome::Failed) {
        return QString();
    }
    const QString why = failure(block.failure);
    // After a failed read-back the block has been written but not checked. The prefix says so, as
    // the reason alone would read as if nothing had been written.
    return block.failedOnReadBack ? QStringLiteral("written, but the read-back failed: ") + why : why;
}

QStringList FactWording::restoreNotes(const RestorePlan &plan)
{
    QStringList notes;
    // The two tests are independent, so the list holds both notes, one or none, the one about
    // identity first.
    if (plan.fromAnotherModule()) {
        notes << QStringLiteral("the file describes module %1, applied to %2: its identity is not written")
                     .arg(plan.documentDevice.uid, plan.wanted.device.uid);
    }
    if (plan.fromAnotherModel()) {
        notes << QStringLiteral("the file describes a %1, the target is a %2")
                     .arg(plan.documentDevice.model, plan.wanted.device.model);
    }
    return notes;
}

QString FactWording::history(const HistoryFailure &failure)
{
    // busy picks the sentence; both have the same three places in the same order. A path h.db with
    // Write and ReadOnly gives "history h.db not usable (write): opened read-only".
    const QString text = failure.busy ? QStringLiteral("history %1 held by another program (%2): %3")
                                      : QStringLiteral("history %1 not usable (%2): %3");
    // One arg call for all three keeps a "%2" inside the path from being replaced by the
    // operation.
    return text.arg(failure.path, historyOperation(failure.operation), historyReason(failure));
}

// The result is a phrase without a full stop, as notAllowed sets it inside parentheses.
QString FactWording::allowed(const ConfigField &field)
{
    switch (field.kind()) {
    case ConfigField::Kind::Integer:
        // A list of values goes before the range: minimum and maximum are told only when the list
        // is empty, so 1 and 99 give "1-99".
        if (field.allowedValues().isEmpty()) {
            return QStringLiteral("%1-%2").arg(field.minimum()).arg(field.maximum());
        }
        return QStringLiteral("one of ") + joined(field.allowedValues());
    case ConfigField::Kind::Real:
        // The lower bound itself is excluded and the upper one included: 0 and 10 give "a number
        // above 0, at most 10".
        return QStringLiteral("a number above %1, at most %2").arg(field.minimum()).arg(field.maximum());
    case ConfigField::Kind::Switch:
        return QStringLiteral("true or false");
    // The braces keep names local to this case; without them the later labels would jump past its
    // initialization, which C++ does not allow.
    case ConfigField::Kind::Choice: {
        QStringList names;
        for (const ConfigField::Choice &choice : field.choices()) {
            names << QLatin1String(choice.name);
        }
        return QStringLiteral("one of ") + names.join(QStringLiteral(", "));
    }
    case ConfigField::Kind::Address:
        return QStringLiteral("an IPv4 address such as 192.168.1.30");
    case ConfigField::Kind::Text:
        // The 120 is part of this text and not read from field, so a change of the limit has to be
        // made here as well.
        return QStringLiteral("a text of at most 120 Latin-1 characters");
    }
    return QString();
}

#pragma once

#include "prj/document/moduleaddressrule.h"

#include <QString>
#include <QStringList>
#include <QVector>

// Something wrong with a configuration, named by its field path: an error
// stops everything before a module is written; a warning is only told.
// A fact, not a sentence: the command line and the window each word it in
// their own language from its code and arguments.
struct ConfigProblem
{
    enum class Severity { Error, Warning };

    // The arguments each code carries, in order.
    enum class Code {
        // A value of the field at path.
        NotAllowed,      // the value as written (empty: nothing)
        ZeroCharacter,   //
        NotLatin1Secret, //
        NotLatin1,       // the character, its code point as four hexadecimal digits
        TooLong,         // its length, the longest that fits
        // Ethernet settings together; the address rule's fault in addressFault.
        NotSubnetMask,        // the mask
        NotModuleAddress,     // the address, the mask
        GatewayOutsideSubnet, // the gateway, the address, the mask
        // A configuration file.
        CannotRead,             // the file, the system's reason
        MalformedJson,          // the byte offset, the parser's reason
        NotJsonObject,          //
        FormatMissing,          // the format this program reads
        FormatUnknown,          // the version as written, the format this program reads
        NotObject,              //
        UnknownFileKey,         // the keys the block knows
        NotMac,                 //
        NotInterfaceMask,       // the largest mask
        NotOfServerTypeInFile,  // the server type given
        NeedsServerTypeInBlock, //
        // Assignments (`set`, sheet cells).
        NotAssignment,        // the assignment as given
        IdentityNotSettable,  //
        UnknownAssignmentKey, // every key
        // A restore plan.
        NotOfWantedServerType, //
        WrittenEmpty,          //
        NoInterface,           // the block lacking (its name)
        // A sheet's text.
        NotUtf8Sheet,          //
        EmptySheet,            //
        TextAfterClosingQuote, // the row
        QuoteNotClosed,        // the row
        TooManyCells,          // the row, its cells, the header's cells
        // A sheet.
        UnknownColumn,              // every key
        ColumnTwice,                //
        NoUidColumn,                //
        UidNotFound,                // the uid
        UidAlreadyInRow,            // the earlier row
        SameValueAsRow,             // the other row, the shared value
        SameValueAsModule,          // the other module's uid, the shared value
        SameValueAsOutsider,        // the other module's uid (not in the sheet), the shared value
        GatewayOutsideModuleSubnet, // the gateway, the address, the mask
    };

    Severity severity = Severity::Error;
    QString path;
    Code code = Code::NotAllowed;
    QStringList arguments;
    ModuleAddressRule::Fault addressFault = ModuleAddressRule::Fault::None;

    static bool anyError(const QVector<ConfigProblem> &problems);
};

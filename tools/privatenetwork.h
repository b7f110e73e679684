#pragma once

#include <QString>

// Anything that opens the Ethernet side outside the tool's own test and demo
// setup would broadcast onto a real network. This tells whether the process
// runs in one of the private network namespaces made by scripts/netns-run.
namespace PrivateNetwork {

// True inside a namespace made by scripts/netns-run (the tool side or a
// segment); otherwise false, with the reason in *why.
bool isInside(QString *why = nullptr);

// The message every test, benchmark and demo prints when it refuses to run.
QString refusalMessage(const QString &why);

} // namespace PrivateNetwork

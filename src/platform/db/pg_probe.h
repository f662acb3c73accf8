#pragma once
// A quick look whether a PostgreSQL server answers at all, before the client library's
// connect (which tries several times: each address, with and without encryption, each
// with its own time-out).
#include <QString>

// Seconds a server may take to answer (default 10); tests shorten it.
int PostgresAnswerTimeout();
void SetPostgresAnswerTimeout(int seconds);

// Connects to host:port and asks whether the server speaks encryption, the first message
// of every PostgreSQL session; true when an answer came within the time-out. A server
// that cannot be reached at all also answers true: the client library reports that
// itself, with its own words. Sockets in a folder (a host starting with '/') are not probed.
bool PostgresServerAnswers(const QString& host, int port);

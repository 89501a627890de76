/*
 * Turns a PostgreSQL URI into the fields of ServerAddress and writes them back as a URI. fromUri
 * matches scheme, authority, path and query, splits the authority into user, host and port, takes
 * the path as the database, and then lets the query keys host, port, user, dbname and sslmode
 * overrule those values. uri() leaves out an empty user, a port of 0 and the mode Prefer.
 */
#include "data/serveraddress.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

QString decoded(const QString& text) {
    return QUrl::fromPercentEncoding(text.toUtf8());
}

QString encoded(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The verify modes collapse to Require, so a URI rewritten by uri() says "require". Any other
// text, such as allow or an empty one, counts as Prefer.
ServerAddress::Ssl sslOf(const QString& mode) {
    if (mode == QLatin1String("require") || mode == QLatin1String("verify-ca") ||
        mode == QLatin1String("verify-full"))
        return ServerAddress::Ssl::Require;
    if (mode == QLatin1String("disable"))
        return ServerAddress::Ssl::Disable;
    return ServerAddress::Ssl::Prefer;
}

} // namespace

QString ServerAddress::sslMode(Ssl ssl) {
    switch (ssl) {
    case Ssl::Require:
        return QStringLiteral("require");
    case Ssl::Disable:
        return QStringLiteral("disable");
    case Ssl::Prefer:
        break;
    }
    return QStringLiteral("prefer");
}

ServerAddress ServerAddress::fromUri(const QString& uri) {
    ServerAddress address;
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*postgres(?:ql)?://([^/?#]*)(?:/([^?#]*))?(?:\?([^#]*))?)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(uri);
    // A text of any other form gives an address with its default values.
    if (!match.hasMatch())
        return address;

    QString hostPort = match.captured(1);
    const qsizetype at = hostPort.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        const QString userInfo = hostPort.left(at);
        // Only the text before the first ':' of the user info is kept, so a password is dropped.
        address.user = decoded(userInfo.section(QLatin1Char(':'), 0, 0));
        hostPort = hostPort.mid(at + 1);
    }
    QString portText;
    if (hostPort.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostPort.indexOf(QLatin1Char(']'));
        // Without a closing ']' the host is the rest of the text. A bracketed host is not
        // percent-decoded.
        address.host = hostPort.mid(1, close < 0 ? -1 : close - 1);
        if (close >= 0 && hostPort.mid(close + 1).startsWith(QLatin1Char(':')))
            portText = hostPort.mid(close + 2);
    } else {
        // The last colon separates the port, so "db:5432" gives host "db" and port text "5432".
        const qsizetype colon = hostPort.lastIndexOf(QLatin1Char(':'));
        address.host = decoded(colon < 0 ? hostPort : hostPort.left(colon));
        if (colon >= 0)
            portText = hostPort.mid(colon + 1);
    }
    // Empty or non-numeric text gives 0, which uri() then leaves out.
    address.port = portText.toInt();
    address.database = decoded(match.captured(2));

    // A repeated key keeps its last value. Unknown keys are ignored.
    for (const QString& item : match.captured(3).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const QString key = decoded(item.section(QLatin1Char('='), 0, 0));
        const QString value = decoded(item.section(QLatin1Char('='), 1));
        if (key == QLatin1String("host"))
            address.host = value;
        else if (key == QLatin1String("port"))
            address.port = value.toInt();
        else if (key == QLatin1String("user"))
            address.user = value;
        else if (key == QLatin1String("dbname"))
            address.database = value;
        else if (key == QLatin1String("sslmode"))
            address.ssl = sslOf(value);
    }
    return address;
}

// A socket folder starting with '/' is percent-encoded whole, with its slashes as %2F, so it is
// not read as the database path.
QString ServerAddress::uri() const {
    QString text = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        text += encoded(user) + QLatin1Char('@');
    // An IPv6 address keeps its colons inside brackets.
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('/')))
        text += QLatin1Char('[') + host + QLatin1Char(']');
    else
        text += encoded(host);
    if (port > 0)
        text += QLatin1Char(':') + QString::number(port);
    text += QLatin1Char('/') + encoded(database);
    if (ssl != Ssl::Prefer)
        text += QStringLiteral("?sslmode=") + sslMode(ssl);
    return text;
}

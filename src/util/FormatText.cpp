/*
 * Expands a printf-like format in one pass, copying plain characters and giving each conversion
 * the next argument. Flags, width, precision and conversion letter are read in that order, then
 * the finished piece is padded and appended. A failure discards the whole output, while surplus
 * arguments are ignored.
 */
#include "FormatText.h"

std::optional<QString> FormatText(const QString& format, const QVariantList& args)
{
    QString out;
    out.reserve(format.size() + 16);
    int argIndex = 0;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out.append(c);
            continue;
        }
        // Handled before the flags are read, so "%%" uses up no argument.
        if (i + 1 < n && format[i + 1] == QLatin1Char('%')) {
            out.append(QLatin1Char('%'));
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        bool leftAlign = false;
        QChar pad = QLatin1Char(' ');
        while (j < n && (format[j] == QLatin1Char('-') || format[j] == QLatin1Char('0'))) {
            if (format[j] == QLatin1Char('-'))
                leftAlign = true;
            else
                pad = QLatin1Char('0');
            ++j;
        }
        int width = 0;
        // isDigit also accepts digits of other scripts, for which subtracting '0' would give a
        // wrong number; the '9' bound keeps to ASCII.
        while (j < n && format[j].isDigit() && format[j].unicode() <= '9')
            width = width * 10 + (format[j++].unicode() - '0');
        // -1 means no precision was given. A bare "." means 0, which empties a "%s" but leaves
        // numbers unchanged.
        int precision = -1;
        if (j < n && format[j] == QLatin1Char('.')) {
            ++j;
            precision = 0;
            while (j < n && format[j].isDigit() && format[j].unicode() <= '9')
                precision = precision * 10 + (format[j++].unicode() - '0');
        }
        // The format ended inside a conversion, as in "50%" or "%-5".
        if (j >= n)
            return std::nullopt;
        const QChar conv = format[j];
        if (argIndex >= args.size())
            return std::nullopt;
        const QVariant& arg = args[argIndex++];
        QString piece;
        bool ok = true;
        switch (conv.unicode()) {
        case 's':
            piece = arg.toString();
            if (precision >= 0)
                piece.truncate(precision);
            break;
        case 'd': {
            const qlonglong v = arg.toLongLong(&ok);
            piece = QString::number(v);
            if (precision > 0 && piece.size() < precision)
                piece = piece.rightJustified(precision, QLatin1Char('0'));
            break;
        }
        case 'u':
            piece = QString::number(arg.toULongLong(&ok));
            break;
        case 'x':
        case 'X': {
            piece = QString::number(arg.toULongLong(&ok), 16);
            if (conv == QLatin1Char('X'))
                piece = piece.toUpper();
            // Precision is a minimum number of digits here: 10 with "%.4X" gives "000A".
            if (precision > 0 && piece.size() < precision)
                piece = piece.rightJustified(precision, QLatin1Char('0'));
            break;
        }
        default:
            return std::nullopt;
        }
        if (!ok)
            return std::nullopt;
        // Width never shortens a piece. Left alignment pads with blanks even if "0" was given,
        // since zeros after a number would change it: 5 with "%-03d" stays "5" plus two blanks.
        if (piece.size() < width)
            piece = leftAlign ? piece.leftJustified(width, QLatin1Char(' ')) : piece.rightJustified(width, pad);
        out.append(piece);
        // Leaves i on the conversion letter; the loop's own increment steps past it.
        i = j;
    }
    return out;
}

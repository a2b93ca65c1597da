// A journal's bytes as a sync tool may bring them: whatever they hold, reading never fails, each
// line read writes back to bytes that read as the same line, and the replay of what was read
// gives a routine of 100 lines. Each input line is read twice: as it is, and with its checksum
// made to match, so the fuzzer gets past the checksum into the fields.
#include "comun.h"
#include "storage/diario_linea.h"
#include "storage/guardado_diario.h"
#include "storage/repeticion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t n) {
    const QByteArray bytes(reinterpret_cast<const char*>(datos), qsizetype(n));
    QByteArray sumados;
    for (const QByteArray& l : bytes.split('\n')) {
        if (l.isEmpty()) continue;
        sumados += l + '|' + QByteArray::number(Crc32(l), 16).rightJustified(8, '0') + '\n';
    }
    for (const QByteArray& entrada : {bytes, sumados}) {
        qsizetype completo = -1;
        const QList<TLineaDiario> lineas = LeerLineas(entrada, &completo);
        EXIGIR(completo >= 0 && completo <= entrada.size());
        for (const TLineaDiario& l : lineas) {
            const QByteArray escrita = FormatearLinea(l);
            const auto otra = LeerLinea(QByteArrayView(escrita).chopped(1));
            EXIGIR(otra.has_value() && *otra == l);
        }
        const TRepeticion r = TRepeticion::De(lineas, 100, 11);
        EXIGIR(r.Bytes().count("\r\n") >= 100);
        ListaDeLineas(lineas);
    }
    return 0;
}

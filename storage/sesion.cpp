#include "storage/sesion.h"

#include "general/errores.h"
#include "general/general.h"
#include "storage/conflictos.h"
#include "storage/enlaces.h"
#include "storage/guardado_diario.h"
#include "storage/respaldo.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QSysInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <new>
#include <optional>
#include <utility>

TSesion::TSesion(const QString& carpetaDatos, std::function<QDateTime()> reloj, int filas,
                 int columnas, QObject* padre)
    : QObject(padre), carpeta_(carpetaDatos), reloj_(std::move(reloj)), filas_(filas),
      columnas_(columnas),
      rutina_(std::make_shared<const TRutina>(TRutina::Vacia(filas, columnas))) {}

TSesion::~TSesion() {
    Detener();
}

void TSesion::Detener() {
    // The workers only read, but their results must not arrive at an object being taken down:
    // stop them and wait for them.
    if (obra_) {
        obra_->cancel();
        obra_->waitForFinished();
    }
    if (lector_) lector_->waitForFinished();
}

QString TSesion::NombreDeArchivo(const QString& usuario, const QDate& dia) {
    return DayStamp(dia) + usuario + QStringLiteral(".kvr");
}

void TSesion::Mostrar(const QString& usuario, const QDate& dia, bool hayUsuario) {
    const QString antes = rutina_->usuario;
    cargar(hayUsuario ? usuario : QString(), dia,
           hayUsuario ? CombinePath(carpeta_, NombreDeArchivo(usuario, dia)) : QString());
    // Another user: that user's history, kept or built now.
    if (rutina_->usuario != antes || !historias_.contains(rutina_->usuario)) construirHistoria();
}

void TSesion::cargar(const QString& usuario, const QDate& dia, const QString& ruta) {
    auto r = std::make_shared<TRutina>(TRutina::Vacia(filas_, columnas_));
    r->usuario = usuario;
    r->dia = dia;
    // Shown also when the load fails: the sheet then holds what could be read, and the file is
    // kept in "respaldos" before a save replaces it.
    struct Mostrar {
        TSesion* s;
        std::shared_ptr<TRutina>& r;
        ~Mostrar() { s->mostrar(r); }
    } mostrar{this, r};
    if (ruta.isEmpty()) return;
    CargarRutina(*r, ruta);
    alinear(*r);
}

void TSesion::alinear(TRutina& r) {
    if (!diario_ || r.ruta.isEmpty()) return;
    const QString archivo = QFileInfo(r.ruta).fileName();
    const TRepeticion rep = diario_->Repeticion(archivo, filas_, columnas_);
    if (rep.Vacia()) return;
    // The lines decide what the routine holds; a file that differs is brought up to them, or
    // what another hand changed in it is taken in once it stays still.
    if (rep.Bytes() != FormatearRutina(r.A, r.C, filas_, columnas_)) {
        PonerRepeticion(r, rep);
        // No version of the file is held: a save looks at it first.
        r.identidad = TIdentidad();
        QTimer::singleShot(0, this, [this, archivo] { revisarFuera(archivo); });
    } else {
        NombrarFilas(r, rep);
        r.lineasDiario = diario_->LineasDe(archivo).size();
    }
}

void TSesion::mostrar(PRutina r) {
    rutina_ = std::move(r);
    vigilarRutina();
    emit rutinaCambiada();
}

void TSesion::vigilarRutina() {
    if (!vigia_) return;
    // A file replaced by a rename (our own saves too) is no longer watched: watch it again.
    const QString& ruta = rutina_->ruta;
    if (vigilada_ != ruta && !vigilada_.isEmpty()) vigia_->removePath(vigilada_);
    vigilada_ = ruta;
    if (!ruta.isEmpty() && !vigia_->files().contains(ruta) && IdentidadDe(ruta).existe)
        vigia_->addPath(ruta);
}

bool TSesion::Escribir(int fila, int columna, const QString& texto) {
    return EscribirEn(rutina_, fila, columna, texto);
}

bool TSesion::EscribirEn(const PRutina& version, int fila, int columna, const QString& texto) {
    if (permiso_) permiso_();
    const QString motivo = MotivoTextoInvalido(texto);
    if (!motivo.isEmpty()) throw ErrorKorval(motivo);
    // The edit is made on the version the editor was opened on: when the routine shown changed
    // behind it (another program's version, a conflict copy merged in), the save carries it onto
    // the disk row by row, so it lands in the exercise the user saw, not in its old position.
    const TRutina& desde = version ? *version : *rutina_;
    return hacer(desde, TCambio::DeCeldas(desde, {{fila, columna, texto}}), Paso::Nuevo);
}

bool TSesion::EscribirBloque(int fila, int columna, const QList<QStringList>& filas) {
    if (permiso_) permiso_();
    QList<TCeldaNueva> celdas;
    for (int i = 0; i < filas.size(); ++i) {
        if (fila + i >= filas_ || columna + filas[i].size() > columnas_)
            throw ErrorKorval(QStringLiteral("El texto pegado no cabe en la hoja"));
        for (int j = 0; j < filas[i].size(); ++j) {
            const QString motivo = MotivoTextoInvalido(filas[i][j]);
            if (!motivo.isEmpty()) throw ErrorKorval(motivo);
            celdas.append({fila + i, columna + j, filas[i][j]});
        }
    }
    return hacer(*rutina_, TCambio::DeCeldas(*rutina_, celdas), Paso::Nuevo);
}

bool TSesion::Marcar(int fila, qint32 marca) {
    if (permiso_) permiso_();
    return hacer(*rutina_, TCambio::DeMarca(*rutina_, fila, marca), Paso::Nuevo);
}

bool TSesion::Intercambiar(int f1, int f2) {
    if (permiso_) permiso_();
    if (f1 < 0 || f2 < 0 || f1 >= filas_ || f2 >= filas_) return false;
    return hacer(*rutina_, TCambio::DeIntercambio(*rutina_, f1, f2), Paso::Nuevo);
}

bool TSesion::Reemplazar(const TTabla& A, const TMarcas& C, QString* copia) {
    if (permiso_) permiso_();
    if (!copia) return hacer(*rutina_, TCambio::DeTodo(*rutina_, A, C), Paso::Nuevo);
    // The routine about to be replaced is kept first, so the user can bring it back.
    *copia = RespaldarArchivo(carpeta_, rutina_->ruta, reloj_());
    TRutina desde = *rutina_;
    desde.respaldar = false; // copied just now
    return hacer(desde, TCambio::DeTodo(desde, A, C), Paso::Nuevo);
}

bool TSesion::GuardarAhora() {
    if (permiso_) permiso_();
    return hacer(*rutina_, TCambio::DeTodo(*rutina_, rutina_->A, rutina_->C), Paso::Nuevo);
}

bool TSesion::PuedeDeshacer() const {
    const auto it = pilas_.constFind(rutina_->ruta);
    return it != pilas_.cend() && it->hechos > 0;
}

bool TSesion::PuedeRehacer() const {
    const auto it = pilas_.constFind(rutina_->ruta);
    return it != pilas_.cend() && it->hechos < it->pasos.size();
}

bool TSesion::Deshacer() {
    if (!PuedeDeshacer()) return false;
    if (permiso_) permiso_();
    const TPila& p = pilas_[rutina_->ruta];
    // On the version the step wrote this restores it exactly; on another one (the file changed
    // underneath) it is carried onto it row by row, as any change is.
    return hacer(*rutina_, p.pasos[p.hechos - 1].Inverso(), Paso::Deshecho);
}

bool TSesion::Rehacer() {
    if (!PuedeRehacer()) return false;
    if (permiso_) permiso_();
    const TPila& p = pilas_[rutina_->ruta];
    const TCambio c = p.pasos[p.hechos]; // a copy: the steps change while it is saved
    return hacer(*rutina_, c, Paso::Rehecho);
}

QString TSesion::mensajePerdido(const TCambio& c, const QString& ejercicio, int fila) const {
    const QString quien = ejercicio.trimmed().isEmpty() ? QStringLiteral("la fila %1").arg(fila + 1)
                                                        : QStringLiteral("«%1»").arg(ejercicio);
    QString que;
    if (c.tipo == TCambio::Celdas) {
        QStringList textos;
        for (const TCambio::TFila& f : c.filas)
            for (qsizetype j = 0; j < f.despues.size(); ++j)
                if (f.despues[j] != f.antes[j]) textos << f.despues[j];
        que = QStringLiteral("«%1» no se guardó").arg(textos.join(u' '));
    } else {
        que = QStringLiteral("el cambio no se guardó");
    }
    return QStringLiteral("Otro programa cambió %1 mientras escribías; %2.").arg(quien, que);
}

bool TSesion::hacer(const TRutina& desde, const TCambio& c, Paso paso) {
    // `desde` may be the routine shown, which this replaces: it lives until the end here.
    const PRutina vivo = rutina_;
    TGuardado g;
    try {
        // The other computers' lines are being read after the start: a change waits for them,
        // or its rows could not be named.
        if (diario_ && lector_ && reintentos_)
            throw ErrorCerrojoOcupado(QStringLiteral("Se están leyendo los cambios de los otros "
                                                     "equipos; vuelve a intentarlo en un momento"));
        // A change that may wait asks for the lock once, never blocking the window.
        const int espera = reintentos_ ? 0 : esperaCerrojo_;
        g = diario_ ? GuardarConDiario(desde, c, carpeta_, reloj_(), espera, *diario_,
                                       paso == Paso::Nuevo ? TLineaDiario::Origen::Usuario
                                                           : TLineaDiario::Origen::Deshacer)
                    : GuardarCambio(desde, c, carpeta_, reloj_(), espera);
    } catch (const ErrorCerrojoOcupado& e) {
        // Another program holds the folder: the change waits and is tried again, never blocking.
        if (!reintentos_ || reintentando_ || espera_) throw;
        espera_ = TEspera{std::make_shared<const TRutina>(desde), c, paso,
                          QDateTime::currentMSecsSinceEpoch()};
        if (!reintento_) {
            reintento_ = new QTimer(this);
            reintento_->setInterval(kReintentoMs);
            connect(reintento_, &QTimer::timeout, this, &TSesion::reintentar);
        }
        reintento_->start();
        emit aviso(lector_ ? QStringLiteral("Se están leyendo los cambios de los otros equipos; "
                                            "el cambio se guardará en cuanto terminen")
                           : QStringLiteral("Otro programa está escribiendo en la carpeta de "
                                            "datos; el cambio se guardará en cuanto termine"));
        throw ErrorEnEspera(e.mensaje());
    }
    const bool mostrada = desde.ruta == rutina_->ruta;
    if (!g.guardado) {
        // Nothing was written: the sheet shows what is on disk, and the user is told what of
        // theirs did not go in.
        int fila = c.filas.isEmpty() ? c.filaMarca : c.filas.first().fila;
        for (const TCambio::TFila& f : c.filas)
            if (!f.antes.isEmpty() && f.antes.first() == g.perdido) fila = f.fila;
        const QString m = mensajePerdido(c, g.perdido, fila);
        if (mostrada) {
            mostrar(std::make_shared<const TRutina>(std::move(g.rutina)));
            ponerEnHistoria(*rutina_);
        }
        emit aviso(m);
        return false;
    }
    identidadCarpeta_ = IdentidadDe(carpeta_);
    auto nueva = std::make_shared<const TRutina>(std::move(g.rutina));
    if (mostrada) {
        rutina_ = nueva;
        vigilarRutina();
        if (g.fusionado || c.tipo == TCambio::Todo) {
            emit rutinaCambiada();
        } else {
            int desdeFila = filas_, hastaFila = -1;
            for (const TCambio::TFila& f : c.filas) {
                desdeFila = std::min(desdeFila, f.fila);
                hastaFila = std::max(hastaFila, f.fila);
            }
            if (c.tipo == TCambio::Marca) desdeFila = hastaFila = c.filaMarca;
            if (hastaFila >= 0) emit filasCambiadas(desdeFila, hastaFila);
        }
    }
    // The undo steps of the routine saved; a change that changed nothing adds none.
    TPila& pila = pilas_[desde.ruta];
    switch (paso) {
    case Paso::Nuevo:
        if (!c.Nulo()) {
            pila.pasos.resize(pila.hechos);
            pila.pasos.append(c);
            if (pila.pasos.size() > kPasosMaximos) pila.pasos.removeFirst();
            pila.hechos = pila.pasos.size();
        }
        break;
    case Paso::Deshecho:
        --pila.hechos;
        break;
    case Paso::Rehecho:
        ++pila.hechos;
        break;
    }
    // The history takes the day saved once the save has returned: the edit is on disk first.
    QTimer::singleShot(0, this, [this, nueva] { ponerEnHistoria(*nueva); });
    if (!g.copia.isEmpty())
        emit aviso(QStringLiteral("Otra copia de esta rutina cambió mientras estaba abierta; su "
                                  "versión está en respaldos"));
    for (const QString& a : std::as_const(g.avisos))
        emit aviso(a);
    if (!g.errorTrasGuardar.isEmpty()) emit fallo(g.errorTrasGuardar);
    return true;
}

void TSesion::reintentar() {
    if (!espera_) {
        reintento_->stop();
        return;
    }
    const TEspera e = *espera_;
    reintentando_ = true;
    try {
        hacer(*e.desde, e.cambio, e.paso);
        reintentando_ = false;
        espera_.reset();
        reintento_->stop();
        emit esperaTerminada(true, QString());
    } catch (const ErrorCerrojoOcupado& error) {
        reintentando_ = false;
        if (QDateTime::currentMSecsSinceEpoch() - e.desdeMs < kEsperaMaximaMs) return;
        espera_.reset();
        reintento_->stop();
        emit esperaTerminada(false, error.mensaje());
    } catch (const ErrorKorval& error) {
        reintentando_ = false;
        espera_.reset();
        reintento_->stop();
        emit esperaTerminada(false, error.mensaje());
    }
}

void TSesion::TerminarEspera() {
    if (!espera_) return;
    const TEspera e = *espera_;
    espera_.reset();
    reintento_->stop();
    reintentando_ = true;
    try {
        hacer(*e.desde, e.cambio, e.paso);
    } catch (...) {
        reintentando_ = false;
        throw;
    }
    reintentando_ = false;
    emit esperaTerminada(true, QString());
}

void TSesion::Activar() {
    if (activa_) return;
    activa_ = true;
    vigia_ = new QFileSystemWatcher(this);
    const QString diario = CombinePath(carpeta_, kCarpetaDiario);
    connect(vigia_, &QFileSystemWatcher::fileChanged, this, [this, diario](const QString& ruta) {
        if (ruta.startsWith(diario + u'/'))
            alCambiarDiario();
        else
            alCambiarArchivo();
    });
    connect(vigia_, &QFileSystemWatcher::directoryChanged, this,
            [this, diario](const QString& ruta) {
                if (ruta == diario) {
                    alCambiarDiario();
                    return;
                }
                // "diario" itself may have just appeared.
                if (diario_ && !vigia_->directories().contains(diario)) alCambiarDiario();
                alCambiarCarpeta();
            });
    identidadCarpeta_ = IdentidadDe(carpeta_);
    if (!carpetaPropia_.isEmpty()) {
        try {
            diario_ =
                std::make_unique<TDiario>(carpeta_, carpetaPropia_, QSysInfo::machineUniqueId());
        } catch (const ErrorKorval& e) {
            emit fallo(QStringLiteral("No se pueden escribir los cambios en el diario de este "
                                      "equipo: %1")
                           .arg(e.mensaje()));
        }
        // The merge bases of earlier versions are no longer kept.
        QDir(CombinePath(carpetaPropia_, QStringLiteral("bases"))).removeRecursively();
    }
    Revisar();
    if (diario_) {
        vigilarDiario();
        leerDiarioAparte();
    } else {
        ApartarConflictos();
    }
    construirHistoria();
    // Saves cut short (a crash, a power cut) leave hidden temporary files; after ten minutes
    // none of them can belong to a save still under way.
    for (const QString& carpeta : {carpeta_, CombinePath(carpeta_, kCarpetaRespaldos)})
        if (carpeta == carpeta_ || !QFileInfo(carpeta).isSymLink())
            BorrarTemporalesViejos(carpeta, 600);
}

void TSesion::alCambiarArchivo() {
    try {
        Revisar();
    } catch (const ErrorKorval& e) {
        emit fallo(e.mensaje());
    } catch (const std::bad_alloc&) {
        emit fallo(QStringLiteral("Out of memory"));
    }
}

void TSesion::alCambiarCarpeta() {
    alCambiarArchivo();
    // Our own save changed the folder too, and its day is in the history already; any other
    // change may concern any routine: the history reads again what changed.
    const TIdentidad ahora = IdentidadDe(carpeta_);
    if (ahora == identidadCarpeta_) return;
    identidadCarpeta_ = ahora;
    ApartarConflictos();
    construirHistoria();
}

void TSesion::Revisar() {
    if (!vigia_) return;
    const QString usuarios = CombinePath(carpeta_, kArchivoUsuarios);
    for (const QString& ruta : {carpeta_, usuarios})
        if (!vigia_->files().contains(ruta) && !vigia_->directories().contains(ruta) &&
            IdentidadDe(ruta).existe)
            vigia_->addPath(ruta);
    vigilarRutina();
    if (IdentidadDe(usuarios) != identidadUsuarios_) emit usuariosCambiados();
    // Our own save left the identity it kept: nothing to do then. A file waiting to be taken
    // in is the journal's to follow.
    if (rutina_->ruta.isEmpty() || IdentidadDe(rutina_->ruta) == rutina_->identidad) return;
    if (fuera_.contains(QFileInfo(rutina_->ruta).fileName())) return;
    // What is being typed is not disturbed; its commit merges onto the new version.
    if (ocupado_ && ocupado_()) return;
    recargar();
}

void TSesion::recargar() {
    // The day as read goes into the history, also what could be read of a file that failed.
    try {
        cargar(rutina_->usuario, rutina_->dia, rutina_->ruta);
    } catch (...) {
        ponerEnHistoria(*rutina_);
        throw;
    }
    ponerEnHistoria(*rutina_);
}

TListaUsuarios TSesion::LeerUsuarios() {
    // The version is taken before the read: a change made meanwhile is seen again later.
    identidadUsuarios_ = IdentidadDe(CombinePath(carpeta_, kArchivoUsuarios));
    TListaUsuarios l = LeerListaUsuarios(carpeta_);
    l.identidad = identidadUsuarios_;
    return l;
}

const THistoria* TSesion::Historia(const QString& usuario) const {
    const auto it = historias_.constFind(usuario);
    return it == historias_.cend() ? nullptr : &*it;
}

THistoria TSesion::HistoriaAlDia(const QString& usuario, QStringList* fallidos) {
    THistoria h = THistoria::Construir(carpeta_, usuario, historias_.value(usuario), fallidos);
    if (!obra_ || !obra_->isRunning()) {
        historias_[usuario] = h;
        emit historiaCambiada(usuario);
    }
    return h;
}

void TSesion::construirHistoria() {
    if (!activa_ || rutina_->ruta.isEmpty()) return;
    if (!obra_) {
        obra_ = new QFutureWatcher<TObra>(this);
        connect(obra_, &QFutureWatcher<TObra>::finished, this, &TSesion::historiaLista);
    }
    // One build at a time; a request meanwhile builds again once it is done.
    if (obra_->isRunning()) {
        otraObra_ = true;
        return;
    }
    ++construcciones_;
    const QString usuario = rutina_->usuario;
    const QString carpeta = carpeta_;
    const THistoria previa = historias_.value(usuario);
    // The worker gets copies only, and hands back a value: nothing is shared while it runs.
    obra_->setFuture(QtConcurrent::run([carpeta, usuario, previa](QPromise<TObra>& promesa) {
        TObra o;
        o.usuario = usuario;
        o.historia = THistoria::Construir(carpeta, usuario, previa, &o.fallidos,
                                          [&promesa] { return promesa.isCanceled(); });
        if (!promesa.isCanceled()) promesa.addResult(o);
    }));
}

void TSesion::historiaLista() {
    // A build cancelled by a close hands back nothing.
    if (obra_->isCanceled() || obra_->future().resultCount() == 0) return;
    const TObra o = obra_->result();
    // Kept for its own user, also when another is shown by now.
    THistoria& h = historias_[o.usuario] = o.historia;
    for (const TRutina& r : std::exchange(diasDuranteObra_, {}))
        if (r.usuario == o.usuario) ponerDia(h, r);
    if (otraObra_ || o.usuario != rutina_->usuario) {
        otraObra_ = false;
        construirHistoria();
    }
    emit historiaCambiada(o.usuario);
    if (!o.fallidos.isEmpty()) emit historiaIncompleta(o.fallidos);
}

void TSesion::ponerDia(THistoria& h, const TRutina& r) {
    if (r.identidad.existe)
        h.PonerDia(r.dia, r.A, r.C, r.identidad);
    else
        h.QuitarDia(r.dia);
}

void TSesion::ponerEnHistoria(const TRutina& r) {
    // The day as saved or read, in place; a build under way may have read it before, so it goes
    // onto that build's result too.
    auto it = historias_.find(r.usuario);
    if (it == historias_.end() || r.ruta.isEmpty()) return;
    ponerDia(*it, r);
    if (obra_ && obra_->isRunning()) {
        otraObra_ = true;
        diasDuranteObra_.append(r);
    }
    emit historiaCambiada(r.usuario);
}

void TSesion::moverARespaldos(const QString& nombre) {
    const TCerrojo cerrojo(carpeta_, esperaCerrojo_);
    const QString carpeta = CarpetaDeRespaldos(carpeta_);
    const QString desde = CombinePath(carpeta_, nombre);
    QString hacia = CombinePath(carpeta, nombre);
    // The other computer may have moved the same copy there already: the same name, the same
    // bytes. Anything else keeps both (a link, a folder: never put over what is there).
    auto iguales = [&] {
        const QFileInfo d(desde), h(hacia);
        if (d.isSymLink() || h.isSymLink() || !d.isFile() || !h.isFile()) return false;
        try {
            return LeerCopiaExacta(hacia) == LeerCopiaExacta(desde);
        } catch (const ErrorKorval&) {
            return false;
        }
    };
    if ((QFileInfo::exists(hacia) || QFileInfo(hacia).isSymLink()) && !iguales())
        for (int n = 2; QFileInfo::exists(hacia) || QFileInfo(hacia).isSymLink(); ++n)
            hacia = CombinePath(carpeta, nombre + QStringLiteral("-%1").arg(n));
    if (::rename(QFile::encodeName(desde).constData(), QFile::encodeName(hacia).constData()) != 0)
        throw ErrorDeErrno(errno);
}

void TSesion::ApartarConflictos() {
    // One read of the folder; copies are few and rare.
    const QStringList nombres = QDir(carpeta_).entryList(
        {QStringLiteral("*.sync-conflict-*"), QStringLiteral("* conflicted copy *")},
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDir::Name);
    const qint64 ahora = QDateTime::currentMSecsSinceEpoch();
    bool esperar = false;
    // Copies gone meanwhile (another computer put them away first) wait no more.
    for (const QString& visto : conflictosVistos_.keys())
        if (!nombres.contains(visto)) conflictosVistos_.remove(visto);
    for (const QString& nombre : nombres) {
        const QString original = OriginalDeConflicto(nombre);
        if (original.isEmpty()) continue;
        const QString ruta = CombinePath(carpeta_, nombre);
        try {
            // A copy the lines know is one of the versions every computer writes from them.
            bool conocida = false;
            if (diario_ && !QFileInfo(ruta).isSymLink()) {
                try {
                    conocida = diario_->HuellaConocida(Huella(LeerCopiaExacta(ruta)));
                } catch (const ErrorKorval&) {
                    conocida = false; // unreadable: moved as unknown
                }
            }
            if (!conocida) {
                // Its lines may still be on their way: a few seconds before it is put away.
                const qint64 visto = conflictosVistos_.value(nombre, ahora);
                conflictosVistos_.insert(nombre, visto);
                if (diario_ && ahora - visto < 2 * qint64(quietudMs_)) {
                    esperar = true;
                    continue;
                }
            }
            moverARespaldos(nombre);
            conflictosVistos_.remove(nombre);
            if (!conocida)
                emit aviso(QStringLiteral("«%1» puede tener un cambio que no está en %2; está en "
                                          "respaldos")
                               .arg(nombre, original == kArchivoUsuarios
                                                ? QStringLiteral("la lista de usuarios")
                                                : QStringLiteral("la rutina")));
        } catch (const ErrorKorval& e) {
            emit fallo(QStringLiteral("No se pudo apartar %1: %2").arg(nombre, e.mensaje()));
        } catch (const std::bad_alloc&) {
            emit fallo(QStringLiteral("Out of memory"));
        }
    }
    identidadCarpeta_ = IdentidadDe(carpeta_);
    if (esperar) {
        if (!esperaConflictos_) {
            esperaConflictos_ = new QTimer(this);
            esperaConflictos_->setSingleShot(true);
            connect(esperaConflictos_, &QTimer::timeout, this, [this] {
                LeerDiario();
                ApartarConflictos();
            });
        }
        if (!esperaConflictos_->isActive()) esperaConflictos_->start(std::max(50, quietudMs_ / 2));
    }
}

void TSesion::revisarFuera(const QString& archivo) {
    if (!diario_) return;
    const QString ruta = CombinePath(carpeta_, archivo);
    const qint64 ahora = QDateTime::currentMSecsSinceEpoch();
    try {
        const TIdentidad id = IdentidadDe(ruta);
        const TRepeticion rep = diario_->Repeticion(archivo, filas_, columnas_);
        if (rep.Vacia()) {
            fuera_.remove(archivo);
            return;
        }
        if (diario_->DeOtraVersion(archivo)) {
            // A newer KORVAL's lines name it: this one does not write it.
            fuera_.remove(archivo);
            return;
        }
        QByteArray disco;
        if (id.existe) disco = LeerCopiaExacta(ruta);
        const bool conocida =
            !id.existe || disco == rep.Bytes() || diario_->HuellaConocida(Huella(disco));
        if (id.existe && disco != rep.Bytes() && conocida) {
            // One of our earlier versions back again with no new line: a folder whose journals
            // do not travel brings the other computer's files back forever. A few rewrites, then
            // the file is left alone until its lines change.
            int& vueltas = vueltas_[archivo];
            if (++vueltas > kVueltasMaximas) {
                fuera_.remove(archivo);
                if (vueltas == kVueltasMaximas + 1)
                    emit aviso(QStringLiteral("«%1» vuelve una y otra vez a una versión anterior: "
                                              "parece que la carpeta «%2» no se sincroniza con "
                                              "el otro equipo")
                                   .arg(archivo, kCarpetaDiario));
                return;
            }
        }
        TFuera& f = fuera_[archivo];
        if (f.vistoDesde == 0) f.vistoDesde = ahora;
        if (!(f.identidad == id)) {
            f.identidad = id;
            f.quietoDesde = ahora;
        }
        // A sync tool still writing this file keeps its temporary copy beside it: two stats,
        // not a listing of a folder that grows with the years.
        const bool escribiendo =
            IdentidadDe(CombinePath(carpeta_, QStringLiteral(".syncthing.") + archivo +
                                                  QStringLiteral(".tmp")))
                .existe ||
            IdentidadDe(CombinePath(carpeta_, QStringLiteral("~syncthing~") + archivo +
                                                  QStringLiteral(".tmp")))
                .existe;
        const bool quieto = ahora - f.quietoDesde >= quietudMs_ && !escribiendo;
        const bool agotado = ahora - f.vistoDesde >= 12 * qint64(quietudMs_);
        if (!conocida && !quieto && !agotado) {
            // Meanwhile the routine shown follows its lines, and holds no version of the file:
            // a save records the other hand's change before it writes.
            seguirRutina(archivo, rep, TIdentidad());
            if (!relojFuera_) {
                relojFuera_ = new QTimer(this);
                relojFuera_->setSingleShot(true);
                connect(relojFuera_, &QTimer::timeout, this, &TSesion::mirarFuera);
            }
            if (!relojFuera_->isActive()) relojFuera_->start(std::max(50, quietudMs_ / 5));
            return;
        }
        fuera_.remove(archivo);
        const TCerrojo cerrojo(carpeta_, esperaCerrojo_);
        QString nota;
        bool tomada = false;
        if (!conocida) {
            if (quieto && RutinaEntera(disco, filas_)) {
                QList<TLineaDiario> lineas = LineasDeFuera(rep, disco, archivo);
                diario_->Anexar(lineas, reloj_().toMSecsSinceEpoch());
                tomada = true;
                if (!lineas.isEmpty())
                    nota = QStringLiteral("Se tomó en «%1» un cambio hecho fuera de KORVAL")
                               .arg(archivo);
            } else {
                const QString copia = RespaldarArchivo(carpeta_, ruta, reloj_());
                tomada = true; // kept already
                nota = QStringLiteral("«%1» no se pudo leer como una rutina; está en %2 y se "
                                      "escribió de nuevo desde el diario")
                           .arg(archivo, QDir(carpeta_).relativeFilePath(copia));
            }
        }
        TRepeticion hecha(filas_, columnas_);
        TIdentidad escrita;
        EscribirDesdeDiario(carpeta_, archivo, *diario_, reloj_(), &hecha, nullptr, &escrita,
                            tomada);
        identidadCarpeta_ = IdentidadDe(carpeta_);
        if (!nota.isEmpty()) emit aviso(nota);
        seguirRutina(archivo, hecha, escrita);
    } catch (const ErrorKorval& e) {
        fuera_.remove(archivo);
        emit fallo(QStringLiteral("No se pudo revisar «%1»: %2").arg(archivo, e.mensaje()));
    }
}

void TSesion::revisarPorTurnos() {
    for (int i = 0; i < kPorTurno && !porRevisar_.isEmpty(); ++i)
        revisarFuera(porRevisar_.takeFirst());
    if (!porRevisar_.isEmpty()) turno_->start();
}

void TSesion::mirarFuera() {
    for (const QString& archivo : fuera_.keys())
        revisarFuera(archivo);
}

void TSesion::seguirRutina(const QString& archivo, const TRepeticion& rep,
                           const TIdentidad& identidad) {
    if (rutina_->ruta.isEmpty() || QFileInfo(rutina_->ruta).fileName() != archivo || rep.Vacia())
        return;
    // The routine shown follows; what is being typed waits for its commit, which names the row
    // it was opened on.
    auto r = std::make_shared<TRutina>(*rutina_);
    PonerRepeticion(*r, rep);
    r->identidad = identidad;
    r->lineasDiario = diario_ ? diario_->LineasDe(archivo).size() : -1;
    const bool cambia = r->A != rutina_->A || r->C != rutina_->C;
    rutina_ = std::move(r);
    vigilarRutina();
    if (cambia) {
        emit rutinaCambiada();
        ponerEnHistoria(*rutina_);
    }
}

void TSesion::vigilarDiario() {
    if (!vigia_ || !diario_) return;
    const QString carpeta = CombinePath(carpeta_, kCarpetaDiario);
    if (!IdentidadDe(carpeta).existe) return;
    if (!vigia_->directories().contains(carpeta)) vigia_->addPath(carpeta);
    // Lines are appended to this month's journals; last month's may still get a late append.
    const QString desde = reloj_().date().addMonths(-1).toString(QStringLiteral("yyyyMM"));
    QStringList nuevos;
    for (const QString& n : QDir(carpeta).entryList(QDir::Files, QDir::NoSort))
        if (EsNombreDeDiario(n) && n.mid(17, 6) >= desde) {
            const QString ruta = CombinePath(carpeta, n);
            if (!vigia_->files().contains(ruta)) nuevos << ruta;
        }
    if (!nuevos.isEmpty()) vigia_->addPaths(nuevos);
}

void TSesion::alCambiarDiario() {
    try {
        vigilarDiario();
        LeerDiario();
        // Another computer's lines come with the sync tool's work, and so do its conflict
        // copies, whose arrival our own saves may hide from the folder's change time.
        ApartarConflictos();
    } catch (const ErrorKorval& e) {
        emit fallo(e.mensaje());
    } catch (const std::bad_alloc&) {
        emit fallo(QStringLiteral("Out of memory"));
    }
}

void TSesion::leerDiarioAparte() {
    // Every computer's journals, read whole after the start: on a worker thread, so the window
    // goes on meanwhile whatever their length. Only taking the lines in is done here.
    lector_ = new QFutureWatcher<TLecturaDiarios>(this);
    connect(lector_, &QFutureWatcher<TLecturaDiarios>::finished, this, [this] {
        QFutureWatcher<TLecturaDiarios>* lector = std::exchange(lector_, nullptr);
        lector->deleteLater();
        if (lector->isCanceled() || lector->future().resultCount() == 0) return;
        const int reanexadasAntes = diario_->Reanexadas();
        trasLeer(diario_->Incorporar(lector->result()), reanexadasAntes);
        ApartarConflictos();
    });
    lector_->setFuture(QtConcurrent::run(diario_->Lector()));
}

void TSesion::LeerDiario() {
    if (!diario_) return;
    const int reanexadasAntes = diario_->Reanexadas();
    trasLeer(diario_->Leer(), reanexadasAntes);
}

void TSesion::trasLeer(const QStringList& archivos, int reanexadasAntes) {
    if (diario_->Reanexadas() > reanexadasAntes)
        emit aviso(QStringLiteral("El diario de otro equipo volvió sin %1 cambios que este equipo "
                                  "tenía; se guardaron en el diario de este equipo")
                       .arg(diario_->Reanexadas() - reanexadasAntes));
    if (archivos.isEmpty()) return;
    for (const QString& archivo : archivos) {
        vueltas_.remove(archivo);
        // Named by a newer KORVAL's line: said once; its saves are refused with the same words.
        if (diario_->DeOtraVersion(archivo) && !otraVersionDicha_.contains(archivo)) {
            otraVersionDicha_.insert(archivo);
            emit aviso(QStringLiteral("«%1»: %2").arg(archivo, MensajeOtraVersion()));
        }
    }
    // The routines the lines touch are brought up to them a few per turn of the event loop (a
    // computer back after a month may bring hundreds); the routine shown first.
    const QString mostrado =
        rutina_->ruta.isEmpty() ? QString() : QFileInfo(rutina_->ruta).fileName();
    for (const QString& archivo : archivos) {
        if (!EsNombreDeRutina(archivo) || porRevisar_.contains(archivo)) continue;
        if (archivo == mostrado)
            porRevisar_.prepend(archivo);
        else
            porRevisar_.append(archivo);
    }
    if (!porRevisar_.isEmpty()) {
        if (!turno_) {
            turno_ = new QTimer(this);
            turno_->setSingleShot(true);
            turno_->setInterval(0);
            connect(turno_, &QTimer::timeout, this, &TSesion::revisarPorTurnos);
        }
        if (porRevisar_.first() == mostrado)
            revisarPorTurnos(); // at once: it is on the screen
        else if (!turno_->isActive())
            turno_->start();
    }
    if (archivos.contains(kArchivoUsuarios)) {
        try {
            const TCerrojo cerrojo(carpeta_, esperaCerrojo_);
            QString copia;
            EscribirListaDesdeDiario(carpeta_, *diario_, reloj_(), &copia);
            if (!copia.isEmpty())
                emit aviso(QStringLiteral("La lista de usuarios perdió nombres fuera de KORVAL; "
                                          "esa versión está en %1")
                               .arg(QDir(carpeta_).relativeFilePath(copia)));
        } catch (const ErrorKorval& e) {
            emit fallo(
                QStringLiteral("No se pudo escribir la lista de usuarios desde el diario: %1")
                    .arg(e.mensaje()));
        }
        emit usuariosCambiados();
    }
}

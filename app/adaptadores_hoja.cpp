#include "app/adaptadores_hoja.h"

#include "app/interaccion.h"
#include "general/errores.h"
#include "general/general.h"
#include "storage/marcas.h"
#include "storage/sesion.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStringListModel>
#include <QTimer>

#include <cmath>
#include <utility>

void DibujarTinte(QPainter* p, const QRectF& r, qint32 marca) {
    if (marca == 0) return;
    p->save();
    p->setOpacity(0.5);
    p->fillRect(r, QColor::fromRgba(quint32(marca)));
    p->restore();
}

double Luminancia(const QColor& c) {
    auto lineal = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lineal(c.redF()) + 0.7152 * lineal(c.greenF()) + 0.0722 * lineal(c.blueF());
}

double Contraste(const QColor& a, const QColor& b) {
    const double la = Luminancia(a), lb = Luminancia(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ColorDeTinte(qint32 marca, const QColor& fondo) {
    const QColor t = QColor::fromRgba(quint32(marca));
    return QColor((t.red() + fondo.red() + 1) / 2, (t.green() + fondo.green() + 1) / 2,
                  (t.blue() + fondo.blue() + 1) / 2);
}

QColor TextoSobre(const QColor& fondo) {
    return Contraste(fondo, Qt::black) >= Contraste(fondo, Qt::white) ? QColor(Qt::black)
                                                                      : QColor(Qt::white);
}

bool MarcaConMarco(qint32 marca, const QColor& fondo) {
    return marca != 0 && Contraste(ColorDeTinte(marca, fondo), fondo) < 1.5;
}

int AnchoParaTitulo(const QHeaderView* cabecera, int seccion) {
    // The style centres a title over its whole section and clips it there: the section less its
    // two border lines.
    return cabecera->sectionSize(seccion) - 2;
}

void AjustarFuenteCabecera(QHeaderView* cabecera) {
    const QAbstractItemModel* m = cabecera->model();
    if (!m) return;
    // Letter by letter: a title is too short to kern much, and shaping whole strings before the
    // first paint would cost more than the paint itself.
    auto cabe = [&](const QFontMetrics& fm) {
        for (int j = 0; j < cabecera->count(); ++j) {
            int ancho = 0;
            for (QChar c : m->headerData(j, cabecera->orientation()).toString())
                ancho += fm.horizontalAdvance(c);
            if (ancho > AnchoParaTitulo(cabecera, j)) return false;
        }
        return true;
    };
    // The desktop's font when the titles fit in it, as they do at the usual sizes: nothing to
    // change.
    QFont f = QApplication::font(cabecera);
    // A header that marks the current column draws its title bold.
    f.setBold(cabecera->highlightSections());
    if (cabecera->font() == QApplication::font(cabecera) && !f.bold() &&
        cabe(cabecera->fontMetrics()))
        return;
    for (int px = QFontInfo(f).pixelSize(); px > 7 && !cabe(QFontMetrics(f)); --px)
        f.setPixelSize(px - 1);
    f.setBold(false);
    cabecera->setFont(f);
}

TModeloRutina::TModeloRutina(QObject* padre, int filas, int columnas)
    : QAbstractTableModel(padre), filas_(filas), columnas_(columnas) {}

void TModeloRutina::FijarSesion(TSesion* sesion) {
    if (sesion_) sesion_->disconnect(this);
    sesion_ = sesion;
    if (sesion_) {
        connect(sesion_, &TSesion::filasCambiadas, this, &TModeloRutina::filasCambiadas);
        connect(sesion_, &TSesion::rutinaCambiada, this, &TModeloRutina::todoCambio);
    }
    todoCambio();
}

const TRutina& TModeloRutina::Rutina() const {
    static const TRutina vacia;
    return sesion_ ? sesion_->Rutina() : vacia;
}

int TModeloRutina::rowCount(const QModelIndex& padre) const {
    return padre.isValid() ? 0 : filas_;
}

int TModeloRutina::columnCount(const QModelIndex& padre) const {
    return padre.isValid() ? 0 : columnas_;
}

QVariant TModeloRutina::data(const QModelIndex& i, int rol) const {
    switch (rol) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        const TTabla& A = Rutina().A;
        if (!i.isValid() || i.row() >= A.size() || i.column() >= A[i.row()].size())
            return QString();
        return A[i.row()][i.column()];
    }
    case Qt::ToolTipRole:
        if (i.isValid() && i.column() == 0 && ayudaFila_) return ayudaFila_(i.row());
        // How a set is written, where it is typed.
        if (i.isValid() && i.column() >= 3)
            return QStringLiteral("Una serie: 60 · 62,5 · 100x5 · 60@8 · (40) calentamiento · "
                                  "PC, PC+10 · 135lb («1,000» es 1 kg)");
        return {};
    case Qt::AccessibleDescriptionRole: {
        // A screen reader cannot see the tint: each cell of a marked row says its mark.
        const TMarcas& C = Rutina().C;
        if (!i.isValid() || i.row() >= C.size() || C[i.row()] == 0) return {};
        const QString nombre = NombreDeMarca(C[i.row()]);
        return nombre.isEmpty() ? QStringLiteral("marcada")
                                : QStringLiteral("marcada en ") + nombre.toLower();
    }
    default:
        return {};
    }
}

template <class F> TComprometido TModeloRutina::intentar(F&& f, bool informar) {
    try {
        return f() ? TComprometido::Guardado : TComprometido::Perdido;
    } catch (const ErrorEnEspera&) {
        return TComprometido::Esperando;
    } catch (const ErrorKorval& e) {
        if (informar) emit rechazado(e.mensaje());
    } catch (const std::bad_alloc&) {
        if (informar) emit rechazado(QStringLiteral("Out of memory"));
    }
    return TComprometido::Rechazado;
}

bool TModeloRutina::setData(const QModelIndex& i, const QVariant& valor, int rol) {
    perdido_ = false;
    if (rol != Qt::EditRole || !i.isValid() || !sesion_) return false;
    const TComprometido r = intentar(
        [&] { return sesion_->Escribir(i.row(), i.column(), valor.toString()); }, informar_);
    perdido_ = r == TComprometido::Perdido;
    esperando_ = r == TComprometido::Esperando;
    return r == TComprometido::Guardado;
}

bool TModeloRutina::PegarBloque(int fila, int columna, const QList<QStringList>& filas) {
    if (!sesion_) return false;
    return intentar([&] { return sesion_->EscribirBloque(fila, columna, filas); }, true) ==
           TComprometido::Guardado;
}

TComprometido TModeloRutina::Comprometer(const PRutina& version, int fila, int columna,
                                         const QString& texto, bool informar) {
    if (!sesion_) return TComprometido::Rechazado;
    // The editor's version is still the one shown: through setData. Otherwise (the routine shown
    // was read again or merged behind the editor, or is another one) through its own version.
    if (!version || version == sesion_->Version()) {
        informar_ = informar;
        const bool ok = setData(index(fila, columna), texto, Qt::EditRole);
        informar_ = true;
        return ok           ? TComprometido::Guardado
               : perdido_   ? TComprometido::Perdido
               : esperando_ ? TComprometido::Esperando
                            : TComprometido::Rechazado;
    }
    return intentar([&] { return sesion_->EscribirEn(version, fila, columna, texto); }, informar);
}

QVariant TModeloRutina::headerData(int seccion, Qt::Orientation o, int rol) const {
    static const char* const titulos[] = {"Ejercicio", "Series", "Repes", "1", "2", "3",
                                          "4",         "5",      "6",     "7", "8"};
    if (rol != Qt::DisplayRole) return {};
    if (o == Qt::Horizontal)
        return seccion >= 0 && seccion < 11 ? QString::fromLatin1(titulos[seccion]) : QString();
    return seccion + 1;
}

Qt::ItemFlags TModeloRutina::flags(const QModelIndex& i) const {
    if (!i.isValid()) return QAbstractTableModel::flags(i);
    return QAbstractTableModel::flags(i) | Qt::ItemIsEditable;
}

void TModeloRutina::todoCambio() {
    // Inside a bracket the outermost end tells the view once.
    if (profundidad_ == 0) emit dataChanged(index(0, 0), index(filas_ - 1, columnas_ - 1));
}

void TModeloRutina::filasCambiadas(int desde, int hasta) {
    if (profundidad_ == 0) emit dataChanged(index(desde, 0), index(hasta, columnas_ - 1));
}

void TModeloRutina::EndUpdate() {
    if (profundidad_ > 0 && --profundidad_ == 0) todoCambio();
}

TEditorCelda::TEditorCelda(QWidget* padre, PRutina r, const QModelIndex& i)
    : QLineEdit(padre), rutina(std::move(r)), indice(i) {
    setFrame(false);
    setTextMargins(0, 0, 0, 0);
}

void TEditorCelda::FijarNombres(std::function<QStringList(const QString&)> nombres) {
    nombres_ = std::move(nombres);
    auto* lista = new QStringListModel(this);
    // The names are chosen here (prefix, case and accents aside, latest first): the popup shows
    // them as they are.
    completador_ = new QCompleter(lista, this);
    completador_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completador_->setWidget(this);
    // After the completer's own filter, so that this one sees the keys first.
    completador_->popup()->installEventFilter(this);
    connect(completador_, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& nombre) {
                setText(nombre);
                // After the completer has finished with the key that chose it.
                QMetaObject::invokeMethod(this, &TEditorCelda::completado, Qt::QueuedConnection);
            });
    connect(this, &QLineEdit::textEdited, this, [this, lista](const QString& texto) {
        const QStringList nombres = texto.trimmed().isEmpty() ? QStringList() : nombres_(texto);
        lista->setStringList(nombres);
        elegido_ = false;
        if (nombres.isEmpty()) {
            completador_->popup()->hide();
            return;
        }
        completador_->complete();
        // Offered, not chosen: nothing is highlighted until the user moves to a name.
        completador_->popup()->setCurrentIndex(QModelIndex());
        completador_->popup()->selectionModel()->clear();
    });
}

void TEditorCelda::keyPressEvent(QKeyEvent* e) {
    if (e->matches(QKeySequence::Paste)) {
        const QString texto = SinFinDeLineaFinal(QGuiApplication::clipboard()->text());
        // A spreadsheet's block fills cells; typed into one it could never be stored.
        if (texto.contains(u'\t') || texto.contains(u'\n') || texto.contains(u'\r'))
            emit bloquePegado(texto);
        else
            insert(texto);
        return;
    }
    QLineEdit::keyPressEvent(e);
}

bool TEditorCelda::eventFilter(QObject* objeto, QEvent* e) {
    if (!completador_ || objeto != completador_->popup() || e->type() != QEvent::KeyPress)
        return QLineEdit::eventFilter(objeto, e);
    auto* tecla = static_cast<QKeyEvent*>(e);
    QAbstractItemView* lista = completador_->popup();
    switch (tecla->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        elegido_ = true;
        return false; // the list moves
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        const QModelIndex i = lista->currentIndex();
        if (elegido_ && i.isValid()) setText(i.data().toString());
        lista->hide();
        // Then the key does what it does without the list: through the editor's own filters,
        // where the delegate commits.
        QKeyEvent copia(QEvent::KeyPress, tecla->key(), tecla->modifiers(), tecla->text());
        QCoreApplication::sendEvent(this, &copia);
        return true;
    }
    case Qt::Key_Escape:
        lista->hide();
        return true;
    default:
        return false;
    }
}

TDelegadoRutina::TDelegadoRutina(TModeloRutina* modelo, QObject* padre)
    : QStyledItemDelegate(padre), modelo_(modelo) {}

QWidget* TDelegadoRutina::createEditor(QWidget* padre, const QStyleOptionViewItem&,
                                       const QModelIndex& i) const {
    auto* e =
        new TEditorCelda(padre, modelo_->Sesion() ? modelo_->Sesion()->Version() : nullptr, i);
    abierto_ = e;
    // A block pasted into the editor goes to the sheet from this cell, as the sheet's paste does;
    // what was typed in the cell gives way to the block's first cell.
    connect(e, &TEditorCelda::bloquePegado, this, [this, e](const QString& texto) {
        const QPersistentModelIndex i = e->indice;
        const bool mostrada = !e->rutina || e->rutina->ruta == modelo_->Rutina().ruta;
        const_cast<TDelegadoRutina*>(this)->Descartar();
        if (mostrada && i.isValid())
            modelo_->PegarBloque(i.row(), i.column(), FilasDePegado(texto));
    });
    if (i.column() == 0 && nombres_) {
        e->FijarNombres(nombres_);
        // A name taken from the popup commits the cell, as Enter does.
        auto* yo = const_cast<TDelegadoRutina*>(this);
        connect(e, &TEditorCelda::completado, yo, [yo, e] {
            e->forzar = true;
            if (yo->comprometer(e, true) && yo->abierto_ == e)
                yo->cerrarCon(e, QAbstractItemDelegate::SubmitModelCache);
        });
    }
    return e;
}

void TDelegadoRutina::destroyEditor(QWidget* editor, const QModelIndex& i) const {
    if (abierto_ == editor) abierto_.clear();
    QStyledItemDelegate::destroyEditor(editor, i);
    emit const_cast<TDelegadoRutina*>(this)->editorCerrado();
}

void TDelegadoRutina::setEditorData(QWidget* editor, const QModelIndex& i) const {
    auto* e = static_cast<TEditorCelda*>(editor);
    // Set once, when the editor opens: a redraw of the sheet must not undo what is being typed.
    if (e->abierto) return;
    e->abierto = true;
    e->original = i.data(Qt::EditRole).toString();
    e->setText(e->original);
}

bool TDelegadoRutina::comprometer(TEditorCelda* e, bool informar) const {
    const QString texto = e->text();
    const bool forzar = std::exchange(e->forzar, false);
    // Its text is stored once the folder's lock frees: nothing more to do until then.
    if (e->enEspera) return false;
    // Enter and Tab commit even unchanged text; any other way out only a change.
    if (!forzar && texto == e->original) return true;
    switch (modelo_->Comprometer(e->rutina, e->indice.row(), e->indice.column(), texto, informar)) {
    case TComprometido::Guardado:
        e->original = texto;
        return true;
    case TComprometido::Esperando:
        e->enEspera = true;
        return false;
    case TComprometido::Perdido:
        // Another program moved the row away: the notice quotes the text, which has no place to
        // go here any more. The editor closes on the sheet as the disk has it.
        return true;
    case TComprometido::Rechazado:
        break;
    }
    return false;
}

void TDelegadoRutina::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const {
    // The view commits on its own only when another cell becomes current; the editor closes then
    // whatever the answer, as a click elsewhere does. A refused text opens again where it was
    // typed, so nothing typed is lost.
    auto* e = static_cast<TEditorCelda*>(editor);
    if (!comprometer(e, true)) reabrir(e);
}

void TDelegadoRutina::reabrir(TEditorCelda* e) const {
    auto* vista = qobject_cast<QAbstractItemView*>(parent());
    if (!vista) return;
    const QPersistentModelIndex indice = e->indice;
    const QString texto = e->text();
    const QString ruta = e->rutina ? e->rutina->ruta : QString();
    const bool espera = e->enEspera;
    QTimer::singleShot(0, vista, [this, vista, indice, texto, ruta, espera] {
        // Only while that routine is still the one shown and nothing else is being typed.
        if (!indice.isValid() || abierto_ || modelo_->Rutina().ruta != ruta) return;
        vista->setCurrentIndex(indice);
        vista->edit(indice);
        if (abierto_) {
            abierto_->setText(texto);
            abierto_->enEspera = espera;
        }
    });
}

bool TDelegadoRutina::cerrarCon(TEditorCelda* e, QAbstractItemDelegate::EndEditHint pista) {
    abierto_.clear();
    emit closeEditor(e, pista);
    return true;
}

bool TDelegadoRutina::Confirmar(bool informar) {
    TEditorCelda* e = abierto_;
    if (!e) return true;
    if (!comprometer(e, informar)) {
        // The text stays where it was typed, for the user to mend or escape.
        if (informar && abierto_) {
            abierto_->activateWindow();
            abierto_->setFocus();
        }
        return false;
    }
    if (abierto_ == e) cerrarCon(e, QAbstractItemDelegate::NoHint);
    return true;
}

void TDelegadoRutina::EsperaTerminada(bool guardado, bool descartar) {
    TEditorCelda* e = abierto_;
    if (!e || !e->enEspera) return;
    e->enEspera = false;
    if (guardado) {
        e->original = e->text();
        cerrarCon(e, QAbstractItemDelegate::NoHint);
    } else if (descartar) {
        Descartar();
    }
}

void TDelegadoRutina::Descartar() {
    TEditorCelda* e = abierto_;
    if (!e) return;
    e->removeEventFilter(this);
    cerrarCon(e, QAbstractItemDelegate::RevertModelCache);
}

bool TDelegadoRutina::eventFilter(QObject* objeto, QEvent* ev) {
    auto* e = qobject_cast<TEditorCelda*>(objeto);
    if (!e) return QStyledItemDelegate::eventFilter(objeto, ev);
    if (ev->type() == QEvent::KeyPress) {
        QAbstractItemDelegate::EndEditHint pista;
        switch (static_cast<QKeyEvent*>(ev)->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            pista = QAbstractItemDelegate::SubmitModelCache;
            break;
        case Qt::Key_Tab:
            pista = QAbstractItemDelegate::EditNextItem;
            break;
        case Qt::Key_Backtab:
            pista = QAbstractItemDelegate::EditPreviousItem;
            break;
        default:
            return QStyledItemDelegate::eventFilter(objeto, ev);
        }
        e->forzar = true;
        // A refused text keeps the editor open with it.
        if (comprometer(e, true) && abierto_ == e) cerrarCon(e, pista);
        return true;
    }
    if (ev->type() == QEvent::FocusOut) {
        // A message box, the calendar or another window took the focus: only the user's own
        // ways out commit or close an editor.
        const auto razon = static_cast<QFocusEvent*>(ev)->reason();
        const QWidget* ahora = QApplication::focusWidget();
        if (razon == Qt::ActiveWindowFocusReason || razon == Qt::PopupFocusReason || !ahora ||
            ahora->window() != e->window())
            return false;
        // Another widget of the window: a storable change is committed and the editor closes.
        // A refused one waits, open, for the action that moved the focus, which reports it.
        if (comprometer(e, false) && abierto_ == e) cerrarCon(e, QAbstractItemDelegate::NoHint);
        return false;
    }
    return QStyledItemDelegate::eventFilter(objeto, ev);
}

void TDelegadoRutina::paint(QPainter* p, const QStyleOptionViewItem& o,
                            const QModelIndex& i) const {
    const TMarcas& C = modelo_->Rutina().C;
    const qint32 marca = i.row() >= 0 && i.row() < C.size() ? C[i.row()] : 0;
    if (marca == 0) {
        QStyledItemDelegate::paint(p, o, i);
        return;
    }
    // The tint first, the text over it in the colour that reads on the tint: black under a
    // half-transparent tint cannot reach 4.5:1 on the light marks, nor in a dark palette.
    const QColor fondo = o.palette.color(QPalette::Base);
    DibujarTinte(p, QRectF(o.rect), marca);
    QStyleOptionViewItem opcion(o);
    opcion.palette.setColor(QPalette::Text, TextoSobre(ColorDeTinte(marca, fondo)));
    QStyledItemDelegate::paint(p, opcion, i);
    if (MarcaConMarco(marca, fondo)) {
        // A frame along the row: its top and bottom, and its two ends.
        p->save();
        QColor linea = o.palette.color(QPalette::Text);
        linea.setAlpha(150);
        p->setPen(QPen(linea, 1));
        const QRect r = o.rect;
        p->drawLine(r.topLeft(), r.topRight());
        p->drawLine(r.bottomLeft(), r.bottomRight());
        if (i.column() == 0) p->drawLine(r.topLeft(), r.bottomLeft());
        if (i.column() == modelo_->columnCount() - 1) p->drawLine(r.topRight(), r.bottomRight());
        p->restore();
    }
}

int TEstiloSinMargen::pixelMetric(PixelMetric m, const QStyleOption* o, const QWidget* w) const {
    // The item view puts this margin plus one around cell text; -1 leaves none.
    if (m == PM_FocusFrameHMargin) return -1;
    return QProxyStyle::pixelMetric(m, o, w);
}

int TEstiloSinMargen::styleHint(StyleHint h, const QStyleOption* o, const QWidget* w,
                                QStyleHintReturn* r) const {
    const int valor = QProxyStyle::styleHint(h, o, w, r);
    if (h != SH_Table_GridLineColor || !w) return valor;
    // Fusion draws the grid nearly in the colour of a dark sheet: where it would not show, a
    // fifth of the text's colour is mixed into the sheet's, as light a line as on a light sheet.
    const QColor base = w->palette().color(QPalette::Base);
    if (Contraste(QColor::fromRgba(QRgb(valor)), base) >= 1.5) return valor;
    const QColor texto = w->palette().color(QPalette::Text);
    auto mezcla = [](int a, int b) { return (4 * a + b + 2) / 5; };
    return int(QColor(mezcla(base.red(), texto.red()), mezcla(base.green(), texto.green()),
                      mezcla(base.blue(), texto.blue()))
                   .rgba());
}

TVistaRutina::TVistaRutina(QWidget* padre) : QTableView(padre) {}

void TVistaRutina::changeEvent(QEvent* e) {
    QTableView::changeEvent(e);
    // The desktop's font changed: the titles are fitted again.
    if (e->type() == QEvent::FontChange && model()) AjustarFuenteCabecera(horizontalHeader());
}

int TVistaRutina::Row() const {
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

int TVistaRutina::Col() const {
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

void TVistaRutina::Selected(int fila) {
    if (fila == Row() || !model()) return;
    setCurrentIndex(model()->index(fila, std::max(0, Col())));
}

void TVistaRutina::ScrollToSelectedCell() {
    if (currentIndex().isValid()) scrollTo(currentIndex());
}

void TVistaRutina::focusInEvent(QFocusEvent* e) {
    // On focus the view makes (0,0) current by itself; only the user picks a cell.
    const bool habia = currentIndex().isValid();
    QTableView::focusInEvent(e);
    if (!habia && currentIndex().isValid()) selectionModel()->clearCurrentIndex();
}

void TVistaRutina::mousePressEvent(QMouseEvent* e) {
    const QModelIndex i = indexAt(e->position().toPoint());
    const bool elegida = e->button() == Qt::LeftButton && i.isValid() && i == currentIndex() &&
                         selectionModel()->isSelected(i) && state() != EditingState;
    demora_.stop();
    QTableView::mousePressEvent(e);
    clicSobreElegida_ = elegida ? QPersistentModelIndex(i) : QPersistentModelIndex();
}

void TVistaRutina::mouseReleaseEvent(QMouseEvent* e) {
    QTableView::mouseReleaseEvent(e);
    if (clicSobreElegida_.isValid() && clicSobreElegida_ == indexAt(e->position().toPoint()))
        demora_.start(QApplication::doubleClickInterval(), this);
}

void TVistaRutina::mouseDoubleClickEvent(QMouseEvent* e) {
    demora_.stop();
    clicSobreElegida_ = QPersistentModelIndex();
    QTableView::mouseDoubleClickEvent(e);
}

void TVistaRutina::keyPressEvent(QKeyEvent* e) {
    // Typing has begun: the click's delayed editor would only get in the way.
    demora_.stop();
    // Escape on the sheet itself (an open editor has the keys, and its Escape gives up the
    // edit). A key of the sheet, not a shortcut: a shortcut would take Escape from another
    // window of the program whenever the sheet keeps the focus behind it.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        emit escapeEnLaHoja();
        e->accept();
        return;
    }
    QTableView::keyPressEvent(e);
}

void TVistaRutina::timerEvent(QTimerEvent* e) {
    if (e->timerId() != demora_.timerId()) {
        QTableView::timerEvent(e);
        return;
    }
    demora_.stop();
    if (state() != EditingState && clicSobreElegida_ == currentIndex()) edit(currentIndex());
    clicSobreElegida_ = QPersistentModelIndex();
}

// The curve graph of the speed dialog: clamping, grabbing, dragging limits and its axis layout.

#include <QTest>

#include "gui/view/CCurveGraph.h"
#include "tests/gui/filters/TestRegistry.h"

namespace {

// Checks the curve graph on a Bezier curve of four points, numbered from 1, with x from 0 to 1000
// and y from -5000 to 10000. SetPoint places points in graph units, while Drag takes widget
// pixels, so the tests turn a point into pixels with PixelOf before they grab it. The first Drag
// on a point takes hold of it, later ones move it, and EndDrag releases it.
struct Graph {
    Graph()
    {
        graph.resize(500, 300);
        graph.Attach(4, 0, 1000, -5000, 10000, CCurveGraph::kBezier);
        graph.SetPoint(1, 0, 0);
        graph.SetPoint(2, 250, 2000);
        graph.SetPoint(3, 750, 4000);
        graph.SetPoint(4, 1000, 0);
    }
    QPoint PixelOf(int i) const
    {
        return {graph.PixelX(graph.Point(i).x()), graph.PixelY(graph.Point(i).y())};
    }
    CCurveGraph graph;
};

} // namespace

class TestCurveGraph : public QObject {
    Q_OBJECT
private slots:
    void setPointClampsAndRefusesUnknownPoints()
    {
        Graph g;
        QCOMPARE(g.graph.SetPoint(5, 10, 10), 1);
        // Only the ranges limit SetPoint: x = 1000 lies beyond point 3 at 750 and is still
        // accepted.
        QCOMPARE(g.graph.SetPoint(2, 2000, -9000), 0);
        QCOMPARE(g.graph.Point(2), QPoint(1000, -5000));
        QCOMPARE(g.graph.PointF(2), QPointF(1000, -5000));
        g.graph.SetRanges(0, 1000, -100, 100);
        // Narrowing the ranges pulls in existing points too: 4000 becomes 100.
        QCOMPARE(g.graph.Point(3), QPoint(750, 100));
    }

    void aMoveFarFromEveryPointTakesNothing()
    {
        Graph g;
        const QPoint p2 = g.PixelOf(2);
        QVERIFY(!g.graph.Drag(Qt::LeftButton, p2.x() + 8, p2.y()));
        QVERIFY(!g.graph.Drag(Qt::LeftButton, p2.x(), p2.y() + 6));
        QVERIFY(!g.graph.Drag(Qt::NoButton, p2.x(), p2.y()));
        QCOMPARE(g.graph.Dragged(), -1);
        // The catch area reaches 7 pixels sideways and 5 up or down; 8 and 6 already missed above.
        QVERIFY(g.graph.Drag(Qt::LeftButton, p2.x() + 7, p2.y() + 5));
        QCOMPARE(g.graph.Dragged(), 2);
    }

    void innerPointsStayBetweenTheEnds()
    {
        Graph g;
        const QPoint p2 = g.PixelOf(2);
        QVERIFY(g.graph.Drag(Qt::LeftButton, p2.x(), p2.y()));
        QVERIFY(g.graph.Drag(Qt::LeftButton, -50, p2.y()));
        QCOMPARE(g.graph.Point(2).x(), g.graph.Point(1).x() + 1);
        g.graph.EndDrag();
        QCOMPARE(g.graph.Dragged(), -1);
    }

    void endPointsMoveOnlyUpAndDown()
    {
        Graph g;
        const QPoint p1 = g.PixelOf(1);
        QVERIFY(g.graph.Drag(Qt::LeftButton, p1.x() + 1, p1.y()));
        QVERIFY(g.graph.Drag(Qt::LeftButton, p1.x() + 200, g.graph.PixelY(7000)));
        QCOMPARE(g.graph.Point(1).x(), 0);
        // 15000 units over at most 300 pixels make 50 or more per pixel, so 60 allows about one
        // pixel.
        QVERIFY(std::abs(g.graph.Point(1).y() - 7000) <= 60);
    }

    void zeroLineIsAThirdAboveTheBottom()
    {
        Graph g;
        const QRect r = g.graph.GraphRect();
        // Zero lies 5000 of 15000 units up, one third; the pixel of tolerance covers integer
        // rounding.
        QVERIFY(std::abs((r.bottom() - g.graph.PixelY(0)) - (r.bottom() - r.top()) / 3) <= 1);
        QCOMPARE(g.graph.PixelY(-5000), r.bottom());
        QCOMPARE(g.graph.PixelY(10000), r.top());
    }
};

static RegisterTest<TestCurveGraph> registerCurveGraph;

#include "TestCurveGraph.moc"

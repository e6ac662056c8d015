// Redeclares Worker here so the page can call passFinished without including any worker header.
class Worker
{
public:
    void passFinished();
};

void finishFromPage(Worker &worker)
{
    worker.passFinished();
}

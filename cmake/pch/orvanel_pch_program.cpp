// The program that owns the precompiled header shared by programs; never run.
int main()
{
    return 0;
}

"""A tool of the configuration tree's Tools folder (the end-to-end run's catalogue names it): records
the arguments it was started with and the folder it runs in, in E2E_WORK/tool-ran.txt."""
import os
import sys

with open(os.path.join(os.environ["E2E_WORK"], "tool-ran.txt"), "a") as f:
    f.write("args=%s cwd=%s\n" % (" ".join(sys.argv[1:]), os.getcwd()))

# The VELDRAN program: command line, screen sources, numbered output files.

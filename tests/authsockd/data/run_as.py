#!/usr/bin/python3
# run_as.py USER GROUPS PROGRAM [ARG...]: runs the program as the user and
# the user's group with the supplementary groups given as a comma list ("-"
# for none), after giving up every privilege of the caller: unlike a
# launcher that keeps its capabilities up to the exec, the program file's
# own permissions decide whether it may run at all.
import os
import pwd
import sys

user = pwd.getpwnam(sys.argv[1])
groups = [] if sys.argv[2] == "-" else [int(g) for g in sys.argv[2].split(",")]
os.setgroups(groups)
os.setgid(user.pw_gid)
os.setuid(user.pw_uid)
os.execv(sys.argv[3], sys.argv[3:])

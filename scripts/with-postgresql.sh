#!/bin/sh
# Runs a command against a throw-away PostgreSQL cluster: pg_virtualenv (postgresql-common)
# creates it, starts it, sets PGHOST, PGPORT, PGUSER, PGPASSWORD and PGDATABASE for the command,
# then stops and drops it, also when the command fails. As root the cluster is "<version>/regress"
# under /etc/postgresql, which pg_ctlcluster can stop and start in mid-test (PGVERSION is set).
# MELTRIX_TEST_POSTGRESQL tells the archive tests that a server is there.
set -eu
if ! command -v pg_virtualenv >/dev/null 2>&1; then
  echo "with-postgresql.sh: pg_virtualenv is missing (postgresql-common): run scripts/install-deps.sh" >&2
  exit 1
fi
exec pg_virtualenv env MELTRIX_TEST_POSTGRESQL=1 "$@"

#!/bin/sh
! grep -P "\t" "$@"
